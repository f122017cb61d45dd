// The words of the POSIX programs and builtins for the system's errors.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "refusal.h"

namespace {

std::string words_for(unsigned long error) {
    char buffer[256];
    const platform::Text words = platform::system_error_words(error, buffer);
    return std::string(words.bytes, words.length);
}

// The errors that the kernel's headers define for this processor, by
// number: KERNEL_ERRORS names the list of their macros.
std::map<unsigned long, std::string> kernel_errors() {
    std::map<unsigned long, std::string> names;
    std::ifstream list(KERNEL_ERRORS);
    const std::regex definition("#define (E[A-Z0-9]+) ([0-9]+)");
    std::smatch match;
    for (std::string line; std::getline(list, line);)
        if (std::regex_match(line, match, definition)) names[std::stoul(match[2])] = match[1];
    return names;
}

// Every error that the kernel's headers define for this processor has
// glibc's own words for it, as this system's glibc (built for the same
// processor) gives them in the C locale, and no two errors share words.
TEST(SystemWords, EveryErrorOfTheKernelHasGlibcsWordsForIt) {
    const auto errors = kernel_errors();
    // The list was read: the first error and the latest at the time of writing.
    ASSERT_EQ(errors.count(EPERM), 1u);
    ASSERT_EQ(errors.count(EHWPOISON), 1u);
    std::map<std::string, std::string> named;
    for (const auto& [number, name] : errors) {
        const std::string words = words_for(number);
        EXPECT_EQ(words, std::strerror(static_cast<int>(number))) << name << " (" << number << ")";
        const auto [earlier, unique] = named.emplace(words, name);
        EXPECT_TRUE(unique) << name << " has the words of " << earlier->second << ": " << words;
    }
}

TEST(SystemWords, AnyOtherNumberIsShownAsANumber) {
    EXPECT_EQ(words_for(0), "error 0");
    EXPECT_EQ(words_for(4000), "error 4000");
    EXPECT_EQ(words_for(~0ul), "error " + std::to_string(~0ul));
}

}  // namespace
