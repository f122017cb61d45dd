// The one-line message of a refused cell.
#include "refusal.h"

#include <gtest/gtest.h>

#include <string>

#include "describe.h"
#include "stand_in_platform.h"

using namespace std::string_literals;
using platform::CellStatus;
using platform::Refusal;

namespace {

std::string refusal_line(const std::string& name, CellStatus status, bool is_default = false) {
    stand_in::reset({});
    const platform::Text text{name.data(), static_cast<unsigned>(name.size())};
    EXPECT_EQ(platform::tell_refusal({text, is_default}, status).reason, status.reason);
    const auto& lines = stand_in::current().error_lines;
    return lines.size() == 1 ? lines[0] : "not one line";
}

TEST(Refusal, NamesTheProgramTheCellAndTheReason) {
    EXPECT_EQ(refusal_line("/tmp/c", CellStatus::refused(Refusal::symbolic_link)),
              "setbyte: value cell /tmp/c: is a symbolic link");
    EXPECT_EQ(refusal_line("c", CellStatus::refused(Refusal::longer_than_one_byte)),
              "setbyte: value cell c: is longer than one byte");
}

TEST(Refusal, GivesTheSystemsWordsForASystemError) {
    EXPECT_EQ(refusal_line("c", CellStatus::refused_by_system(13)),
              "setbyte: value cell c: system error 13");
}

TEST(Refusal, TellsHowToReplaceARefusedDefaultCell) {
    EXPECT_EQ(refusal_line("/dev/shm/setbyte-7",
                           CellStatus::refused(Refusal::owned_by_another_user), true),
              "setbyte: value cell /dev/shm/setbyte-7: is owned by another user"
              " (set SETBYTE_CELL to name a cell of your own)");
}

struct EscapeCase {
    std::string name;
    std::string shown;
};

void PrintTo(const EscapeCase& escape, std::ostream* out) { *out << describe(escape.name); }

class RefusalEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(RefusalEscapes, ControlCharactersOfTheName) {
    EXPECT_EQ(refusal_line(GetParam().name, CellStatus::refused(Refusal::not_regular_file)),
              "setbyte: value cell " + GetParam().shown + ": is not a regular file");
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusalEscapes,
    testing::Values(EscapeCase{"a\nb", "a\\x0Ab"}, EscapeCase{"\033[31mred", "\\x1B[31mred"},
                    EscapeCase{"tab\there\r", "tab\\x09here\\x0D"},
                    EscapeCase{"nul\0x"s, "nul\\x00x"}, EscapeCase{"del\x7f", "del\\x7F"},
                    // C1 controls in UTF-8 (CSI is C2 9B); other characters stay.
                    EscapeCase{"csi\xc2\x9b"
                               "2J",
                               "csi\\xC2\\x9B2J"},
                    EscapeCase{"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"},
                    EscapeCase{"end\xc2", "end\xc2"}));

TEST(Refusal, CutsAVeryLongNameShortAndKeepsTheReason) {
    const std::string line =
        refusal_line(std::string(10000, '\n'), CellStatus::refused(Refusal::several_links));
    EXPECT_LE(line.size(), platform::max_refusal_length);
    EXPECT_EQ(line.substr(0, 24), "setbyte: value cell \\x0A");
    const std::string tail = "...: has more than one link";
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
}

}  // namespace
