#include "command_tail.h"

#include <gtest/gtest.h>

#include <string>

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

// The tails that every form of the programs is given (tests/lib/
// tail_cases.txt) run through the scan in setbyte_flow_test.cpp; here are
// the bytes that no shell word can hold, and the scan's limits.

TEST(DigitScan, KeepsLeadingZerosAndStopsAtTheFirstNul) {
    EXPECT_EQ(digits_of("007"), "007");
    EXPECT_EQ(digits_of("12\0"s "34"), "12");
    EXPECT_EQ(digits_of("\0"s "5"), "");
}

TEST(DigitScan, PassesOverBytesAboveAsciiAndThoseNextToTheDigits) {
    EXPECT_EQ(digits_of("\xff\x80" "9/:"), "9");
}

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
