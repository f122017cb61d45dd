// setbyte from start to end, on the stand-in platform.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "describe.h"
#include "stand_in_platform.h"

namespace {

constexpr const char* overflow_report = "Error 6 at pgm-ctr: 356";

struct RunCase {
    std::string tail;
    std::optional<int> stored;
    bool reports_overflow;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing case by its
// tail alone.
void PrintTo(const RunCase& run, std::ostream* out) { *out << describe(run.tail); }

class SetbyteRun : public testing::TestWithParam<RunCase> {};

TEST_P(SetbyteRun, StoresOnlyValuesUpTo255AndAlwaysEndsWithZero) {
    stand_in::reset({.tail = GetParam().tail});
    const unsigned char exit_status = stand_in::run_program();

    const stand_in::Platform& after = stand_in::current();
    EXPECT_EQ(exit_status, 0);
    EXPECT_EQ(after.stored, GetParam().stored);
    if (GetParam().reports_overflow) {
        EXPECT_EQ(after.reports, std::vector<std::string>{overflow_report});
    } else {
        EXPECT_TRUE(after.reports.empty());
    }
}

// The cases pin the limits: 255 is stored, 256 and 32767 store nothing and report nothing, and
// 32768 reports the overflow. Bytes that are not digits are passed over, so " 4 2" gives 42 and
// "-7" gives 7.
INSTANTIATE_TEST_SUITE_P(
    Tails, SetbyteRun,
    testing::Values(RunCase{"42", 42, false}, RunCase{" 4 2", 42, false}, RunCase{"-7", 7, false},
                    RunCase{"0", 0, false}, RunCase{"255", 255, false},
                    RunCase{"", std::nullopt, false}, RunCase{"abc", std::nullopt, false},
                    RunCase{"256", std::nullopt, false}, RunCase{"32767", std::nullopt, false},
                    RunCase{"32768", std::nullopt, true}, RunCase{"99999", std::nullopt, true},
                    RunCase{std::string(128, '9'), std::nullopt, true}));

TEST(SetbyteRun, ARefusedStoreEndsWithOne) {
    // The tail holds a storable value, so the refused store alone decides the exit status.
    stand_in::reset(
        {.tail = "42", .store = platform::CellStatus::refused(platform::Refusal::symbolic_link)});
    EXPECT_EQ(stand_in::run_program(), 1);
}

}  // namespace
