#include "command_tail.h"

#include <gtest/gtest.h>

#include <string>

#include "describe.h"
#include "stand_in_platform.h"

using namespace std::string_literals;

namespace {

std::string digits_of(const std::string& tail) {
    stand_in::reset({.tail = tail});
    setter::TailBuffer buffer;
    setter::read_command_tail(buffer);
    setter::DigitString digits;
    setter::collect_digits(buffer, digits);
    return std::string(digits.digits, digits.length);
}

struct TailCase {
    std::string tail;
    std::string digits;
};

void PrintTo(const TailCase& scan, std::ostream* out) { *out << describe(scan.tail); }

class DigitScan : public testing::TestWithParam<TailCase> {};

TEST_P(DigitScan, CollectsTheDigitsInOrderUpToTheFirstNul) {
    EXPECT_EQ(digits_of(GetParam().tail), GetParam().digits);
}

// The split literals keep an escape from swallowing the digits after it: \0 followed by 34 would
// be read as the one octal escape \034, and \x80 followed by 9 as a longer hex escape. The s
// suffix keeps the bytes after a NUL. The characters / and : are the ASCII neighbours of 0 and 9,
// so they catch a range check that is off by one.
INSTANTIATE_TEST_SUITE_P(Tails, DigitScan,
                         testing::Values(TailCase{"42", "42"}, TailCase{"4 2", "42"},
                                         TailCase{"-7", "7"}, TailCase{"+5", "5"},
                                         TailCase{"3.9", "39"}, TailCase{"1e3", "13"},
                                         TailCase{"&H10", "10"}, TailCase{"abc", ""},
                                         TailCase{"", ""}, TailCase{"     ", ""},
                                         TailCase{"0", "0"}, TailCase{"007", "007"},
                                         TailCase{"1,000", "1000"}, TailCase{"\t5", "5"},
                                         TailCase{"12\0"s
                                                  "34",
                                                  "12"},
                                         TailCase{"\0"s
                                                  "5",
                                                  ""},
                                         TailCase{"\xff\x80"
                                                  "9/:",
                                                  "9"}));

TEST(DigitScan, SeesTheLastByteOfAFull127ByteTail) {
    EXPECT_EQ(digits_of(std::string(126, 'x') + "7"), "7");
}

// The 8 is byte 128, the last that fits, and the 9 is byte 129.
TEST(DigitScan, NeverSeesDigitsBeyondTheBuffer) {
    EXPECT_EQ(digits_of(std::string(127, 'x') + "8" + "9"), "8");
    EXPECT_EQ(digits_of(std::string(128, '1') + "2"), std::string(128, '1'));
}

TEST(DigitScan, DropsLeadingBlanksBeforeFillingTheBuffer) {
    // However many blanks lead, the 128 bytes after them reach the buffer.
    EXPECT_EQ(digits_of(std::string(1000, ' ') + std::string(127, 'x') + "5"), "5");
    // Blanks after the first other byte stay and count against the 128.
    EXPECT_EQ(digits_of("x" + std::string(127, ' ') + "5"), "");
}

TEST(DigitScan, ReadsNoMoreOfTheTailThanTheBufferHolds) {
    digits_of(std::string(3, ' ') + std::string(500, '1'));
    // Three blanks are read and dropped, then 128 bytes are stored: 131 reads, with none spent on
    // looking past a full buffer.
    EXPECT_EQ(stand_in::current().tail_bytes_read, 3u + 128u);
}

}  // namespace
