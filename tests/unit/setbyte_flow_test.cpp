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

void PrintTo(const RunCase& run, std::ostream* out) { *out << describe(run.tail); }

class SetbyteRun : public testing::TestWithParam<RunCase> {};

TEST_P(SetbyteRun, StoresOnlyValuesUpTo255AndAlwaysEndsWithZero) {
    stand_in::reset({.tail = GetParam().tail});
    const platform::ProgramEnd end = stand_in::run_program();

    const stand_in::Platform& after = stand_in::current();
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_FALSE(end.start_check_failed);
    EXPECT_EQ(after.stored, GetParam().stored);
    EXPECT_EQ(after.standard_output, "");
    if (GetParam().reports_overflow) {
        EXPECT_EQ(after.reports, std::vector<std::string>{overflow_report});
    } else {
        EXPECT_TRUE(after.reports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tails, SetbyteRun,
    testing::Values(RunCase{"42", 42, false}, RunCase{" 4 2", 42, false}, RunCase{"-7", 7, false},
                    RunCase{"0", 0, false}, RunCase{"255", 255, false},
                    RunCase{"", std::nullopt, false}, RunCase{"abc", std::nullopt, false},
                    RunCase{"256", std::nullopt, false}, RunCase{"32767", std::nullopt, false},
                    RunCase{"32768", std::nullopt, true}, RunCase{"99999", std::nullopt, true},
                    RunCase{std::string(128, '9'), std::nullopt, true}));

TEST(SetbyteRun, ARefusedStoreEndsWithOne) {
    stand_in::reset(
        {.tail = "42", .store = platform::CellStatus::refused(platform::Refusal::symbolic_link)});
    const platform::ProgramEnd end = stand_in::run_program();
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_FALSE(end.start_check_failed);
}

struct StartCheckCase {
    bool new_enough;
    bool memory_suffices;
    const char* message;
};

void PrintTo(const StartCheckCase& check, std::ostream* out) { *out << check.message; }

class StartCheck : public testing::TestWithParam<StartCheckCase> {};

TEST_P(StartCheck, WritesItsMessageAndEndsBeforeAnythingElse) {
    stand_in::reset({.tail = "42",
                     .new_enough = GetParam().new_enough,
                     .memory_suffices = GetParam().memory_suffices});
    const platform::ProgramEnd end = stand_in::run_program();

    const stand_in::Platform& after = stand_in::current();
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_TRUE(end.start_check_failed);
    EXPECT_EQ(after.standard_output, GetParam().message);
    EXPECT_EQ(after.tail_bytes_read, 0u);
    EXPECT_EQ(after.stored, std::nullopt);
    EXPECT_TRUE(after.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, StartCheck,
                         testing::Values(StartCheckCase{false, true, "Requires DOS 2/3.XX"},
                                         StartCheckCase{false, false, "Requires DOS 2/3.XX"},
                                         StartCheckCase{true, false, "Program too big"}));

}  // namespace
