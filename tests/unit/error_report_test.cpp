/*
 * Checks the text composed from an error number and a location, comparing whole strings, including
 * when the location is left out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "error_report.h"

namespace {

std::string report_of(unsigned short number, int32_t location) {
    setter::ErrorReport report;
    setter::compose_error_report({number, location}, report);
    return std::string(report.text, report.length);
}

TEST(ErrorReport, ReadsAsTheOverflowReport) {
    EXPECT_EQ(report_of(6, 356), "Error 6 at pgm-ctr: 356");
    EXPECT_EQ(report_of(6, 356).size(), 23u);
}

// The character after the colon is a blank or a minus sign. The smallest int32_t is included
// because its magnitude does not fit the type.
TEST(ErrorReport, NumberFieldsHaveASignPosition) {
    EXPECT_EQ(report_of(0, -1), "Error 0 at pgm-ctr:-1");
    EXPECT_EQ(report_of(255, 10), "Error 255 at pgm-ctr: 10");
    EXPECT_EQ(report_of(6, std::numeric_limits<int32_t>::min()), "Error 6 at pgm-ctr:-2147483648");
    EXPECT_EQ(report_of(6, std::numeric_limits<int32_t>::max()), "Error 6 at pgm-ctr: 2147483647");
}

// Location 0 means none, and a number above 255 drops even a nonzero location: 255 above still
// shows its 10, while 256 loses its 356.
TEST(ErrorReport, LeavesOutTheLocationWhenThereIsNone) {
    EXPECT_EQ(report_of(6, 0), "Error 6");
    EXPECT_EQ(report_of(256, 356), "Error 256");
    EXPECT_EQ(report_of(65535, 356), "Error 65535");
}

}  // namespace
