// setbyte from start to end, on the stand-in platform.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "describe.h"
#include "stand_in_platform.h"

namespace {

constexpr const char* overflow_report = "Error 6 at pgm-ctr: 356";

// A row of the table of command tails that every form of the programs
// runs (tests/lib/tail_cases.txt, its tails in hexadecimal): the cell
// afterwards, when it held 123 before, and the tail.
struct SharedCase {
    int cell_after;
    std::string tail;
};

void PrintTo(const SharedCase& run, std::ostream* out) { *out << describe(run.tail); }

std::vector<SharedCase> shared_cases() {
    std::vector<SharedCase> cases;
    std::ifstream table(TAIL_CASES);
    std::string line;
    while (std::getline(table, line)) {
        const std::size_t bar = line.find('|');
        SharedCase row{std::stoi(line.substr(0, bar)), ""};
        for (std::size_t at = bar + 1; at + 1 < line.size(); at += 2)
            row.tail += static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16));
        cases.push_back(row);
    }
    return cases;
}

class SetbyteRun : public testing::TestWithParam<SharedCase> {};

TEST_P(SetbyteRun, StoresOnlyValuesUpTo255AndAlwaysEndsWithZero) {
    stand_in::reset({.tail = GetParam().tail});
    const unsigned char exit_status = stand_in::run_program();

    const stand_in::Platform& after = stand_in::current();
    EXPECT_EQ(exit_status, 0);
    EXPECT_EQ(after.stored.value_or(123), GetParam().cell_after);
    // Whether a tail that stores nothing is an overflow the table does not
    // say: the report's own cases follow.
    if (after.stored) {
        EXPECT_TRUE(after.reports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(SharedTails, SetbyteRun, testing::ValuesIn(shared_cases()));

struct ReportCase {
    std::string tail;
    bool reports_overflow;
};

void PrintTo(const ReportCase& run, std::ostream* out) { *out << describe(run.tail); }

class OverflowReport : public testing::TestWithParam<ReportCase> {};

TEST_P(OverflowReport, ComesOnlyAbove32767AndStoresNothing) {
    stand_in::reset({.tail = GetParam().tail});
    stand_in::run_program();
    const stand_in::Platform& after = stand_in::current();
    if (GetParam().reports_overflow) {
        EXPECT_EQ(after.reports, std::vector<std::string>{overflow_report});
        EXPECT_EQ(after.stored, std::nullopt);
    } else {
        EXPECT_TRUE(after.reports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Tails, OverflowReport,
                         testing::Values(ReportCase{"", false}, ReportCase{"abc", false},
                                         ReportCase{"256", false}, ReportCase{"32767", false},
                                         ReportCase{"32768", true}, ReportCase{"99999", true},
                                         ReportCase{std::string(128, '9'), true}));

TEST(SetbyteRun, ARefusedStoreEndsWithOne) {
    // The tail holds a storable value, so the refused store alone decides the exit status.
    stand_in::reset(
        {.tail = "42", .store = platform::CellStatus::refused(platform::Refusal::symbolic_link)});
    EXPECT_EQ(stand_in::run_program(), 1);
}

}  // namespace
