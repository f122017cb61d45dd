/*
 * Checks the step from collected digits to a number on its own: each case's digits are put
 * straight into a DigitString, with no scan of a tail before them. One parameterized suite expects
 * no error and the exact value up to 32767, the other expects the overflow error from 32768 on.
 */
#include "decimal_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "describe.h"

namespace {

// The text must fit the digits array, since its length is copied as it is; the longest cases here
// have 128 digits.
setter::Conversion convert(const std::string& text) {
    setter::DigitString digits;
    digits.length = static_cast<unsigned>(text.size());
    std::memcpy(digits.digits, text.data(), text.size());
    return setter::convert_decimal(digits);
}

// The values of the shared table of tails are converted in
// setbyte_flow_test.cpp; here are those that no store shows: values above
// 255, and where each overflow is found.
struct ValueCase {
    std::string digits;
    short value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase.
void PrintTo(const ValueCase& conversion, std::ostream* out) {
    *out << describe(conversion.digits);
}

class ConvertsExactly : public testing::TestWithParam<ValueCase> {};

TEST_P(ConvertsExactly, ToTheDecimalValue) {
    const setter::Conversion result = convert(GetParam().digits);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.value, GetParam().value);
}

// Leading zeros must not count towards overflow: 20 zeros and 255 make 23 digits but still give
// 255.
INSTANTIATE_TEST_SUITE_P(Values, ConvertsExactly,
                         testing::Values(ValueCase{std::string(128, '0'), 0},
                                         ValueCase{std::string(20, '0') + "255", 255},
                                         ValueCase{std::string(127, '0') + "7", 7},
                                         ValueCase{"256", 256}, ValueCase{"32767", 32767},
                                         ValueCase{"0032767", 32767}));

struct OverflowCase {
    std::string digits;
};

void PrintTo(const OverflowCase& overflow, std::ostream* out) { *out << describe(overflow.digits); }

class Overflows : public testing::TestWithParam<OverflowCase> {};

TEST_P(Overflows, WithErrorSixAndNeverWraps) {
    // Only the error is checked, so these cases promise nothing about the value that comes with
    // it.
    EXPECT_EQ(convert(GetParam().digits).error, setter::overflow_error);
}

// Several of these would look valid if 16 bits wrapped: 65536 would become 0 and 65542 would
// become 6. A 1 with 127 zeros is a multiple of 2 to the 127th, so it would end as 0 even in 64
// bits.
INSTANTIATE_TEST_SUITE_P(Values, Overflows,
                         testing::Values(OverflowCase{"32768"}, OverflowCase{"0032768"},
                                         OverflowCase{"65535"}, OverflowCase{"65536"},
                                         OverflowCase{"65542"}, OverflowCase{"99999"},
                                         OverflowCase{"100000"}, OverflowCase{std::string(18, '9')},
                                         OverflowCase{std::string(19, '9')},
                                         OverflowCase{"1" + std::string(18, '0')},
                                         OverflowCase{std::string(128, '9')},
                                         OverflowCase{"1" + std::string(127, '0')}));

}  // namespace
