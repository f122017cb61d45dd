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

// An error that the kernel's headers define for this processor: its name,
// and the words of the comment beside it there.
struct KernelError {
    std::string name;
    std::string words;
};

// The errors that the kernel's headers define for this processor, by
// number: KERNEL_ERRORS names the headers as the preprocessor gives them,
// with their definitions and comments.
std::map<unsigned long, KernelError> kernel_errors() {
    std::map<unsigned long, KernelError> errors;
    std::ifstream list(KERNEL_ERRORS);
    const std::regex definition(R"(#define\s+(E[A-Z0-9]+)\s+([0-9]+)\s*(/\*\s*(.*[^ ])\s*\*/)?\s*)");
    std::smatch match;
    for (std::string line; std::getline(list, line);)
        if (std::regex_match(line, match, definition)) errors[std::stoul(match[2])] = {match[1], match[4]};
    return errors;
}

// Every error that the kernel's headers define for this processor has
// glibc's own words for it, as this system's glibc (built for the same
// processor) gives them in the C locale; where glibc has none (powerpc's
// EDEADLOCK), the kernel's own, from its header. No two errors share words.
TEST(SystemWords, EveryErrorOfTheKernelHasGlibcsWordsForIt) {
    const auto errors = kernel_errors();
    // The list was read: the first error and the latest at the time of writing.
    ASSERT_EQ(errors.count(EPERM), 1u);
    ASSERT_EQ(errors.count(EHWPOISON), 1u);
    std::map<std::string, std::string> named;
    for (const auto& [number, error] : errors) {
        const std::string words = words_for(number);
        const std::string glibcs = std::strerror(static_cast<int>(number));
        const bool glibc_has_none = glibcs.rfind("Unknown error ", 0) == 0;
        EXPECT_EQ(words, glibc_has_none ? error.words : glibcs) << error.name << " (" << number << ")";
        const auto [earlier, unique] = named.emplace(words, error.name);
        EXPECT_TRUE(unique) << error.name << " has the words of " << earlier->second << ": " << words;
    }
}

TEST(SystemWords, AnyOtherNumberIsShownAsANumber) {
    EXPECT_EQ(words_for(0), "error 0");
    EXPECT_EQ(words_for(4000), "error 4000");
    EXPECT_EQ(words_for(~0ul), "error " + std::to_string(~0ul));
}

}  // namespace
