// setbyte's reading of its arguments, from the words as a POSIX program
// gets them to the value or the overflow error, against a model of the
// rules: the words joined by one blank, the leading blanks (20h only)
// dropped, the first 128 bytes of the rest scanned, every digit among
// them taken in order, and a value over 32767 an overflow.
#include <string>
#include <vector>

#include "command_tail.h"
#include "decimal_conversion.h"
#include "fuzz_target.h"
#include "word_tail.h"

namespace {

struct Expected {
    std::string digits;
    bool overflows;
    long value;
};

Expected model(const std::vector<std::string>& words) {
    std::string tail;
    for (std::size_t i = 0; i < words.size(); ++i) tail += (i == 0 ? "" : " ") + words[i];
    const std::size_t first = tail.find_first_not_of(' ');
    tail = first == std::string::npos ? "" : tail.substr(first, setter::tail_buffer_size);
    Expected expected{"", false, 0};
    for (const char byte : tail) {
        if (byte < '0' || byte > '9') continue;
        expected.digits += byte;
        expected.value = expected.value * 10 + (byte - '0');
        if (expected.value > 32767) {
            expected.overflows = true;
            expected.value = 32768;  // stays over the limit, never wraps
        }
    }
    return expected;
}

}  // namespace

// The input is the words, each ending at a NUL, as the system passes them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    const char* const text = reinterpret_cast<const char*>(data);
    for (std::size_t start = 0; start < size;) {
        std::size_t end = start;
        while (end < size && text[end] != '\0') ++end;
        words.emplace_back(text + start, end - start);
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    platform::posix::start_word_tail(argv.data());
    setter::TailBuffer buffer;
    setter::read_command_tail(buffer);
    setter::DigitString digits;
    setter::collect_digits(buffer, digits);
    const setter::Conversion conversion = setter::convert_decimal(digits);

    const Expected expected = model(words);
    FUZZ_REQUIRE(std::string(digits.digits, digits.length) == expected.digits);
    if (expected.overflows) {
        FUZZ_REQUIRE(conversion.error == setter::overflow_error);
    } else {
        FUZZ_REQUIRE(conversion.error == 0);
        FUZZ_REQUIRE(conversion.value == expected.value);
    }
    return 0;
}
