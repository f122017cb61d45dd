// The one-line message of a refused cell.
#include "refusal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "describe.h"
#include "stand_in_platform.h"

using namespace std::string_literals;
using platform::CellStatus;
using platform::Refusal;

namespace {

std::string refusal_line(platform::Text name, CellStatus status, bool is_default = false) {
    stand_in::reset({});
    EXPECT_EQ(platform::tell_refusal({name, is_default}, status).reason, status.reason);
    const auto& lines = stand_in::current().error_lines;
    return lines.size() == 1 ? lines[0] : "not one line";
}

std::string refusal_line(const std::string& name, CellStatus status, bool is_default = false) {
    return refusal_line(platform::Text{name.data(), static_cast<unsigned>(name.size())}, status,
                        is_default);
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
                    // The other C1 controls in UTF-8: both ends, and NEL.
                    EscapeCase{"\xc2\x80 \xc2\x85 \xc2\x9f",
                               "\\xC2\\x80 \\xC2\\x85 \\xC2\\x9F"},
                    EscapeCase{"end\xc2", "end\xc2"},
                    // Single C1 bytes, which an 8-bit terminal acts on; the
                    // same bytes inside a UTF-8 character stay.
                    EscapeCase{"nel\x85 csi\x9b"
                               "2J \x80\x9f",
                               "nel\\x85 csi\\x9B2J \\x80\\x9F"},
                    EscapeCase{"\xc4\x80 \xe4\xb8\x9b \xf0\x9f\x98\x80 \xa0\xff",
                               "\xc4\x80 \xe4\xb8\x9b \xf0\x9f\x98\x80 \xa0\xff"},
                    // Not UTF-8 (overlong, a surrogate, cut short): its C1
                    // bytes are single ones.
                    EscapeCase{"\xe0\x80\x9b \xed\xa0\x80 \xe2\x80",
                               "\xe0\\x80\\x9B \xed\xa0\\x80 \xe2\\x80"},
                    // The last code point (U+10FFFF) under an F4 lead byte,
                    // then an F4 sequence beyond it, whose bytes are single.
                    EscapeCase{"\xf4\x8f\xbf\xbf \xf4\x90\x80\x80",
                               "\xf4\x8f\xbf\xbf \xf4\\x90\\x80\\x80"},
                    // The line and paragraph separators, then bidirectional
                    // embeddings, overrides and isolates, at both ends of each
                    // range; their neighbours stay.
                    EscapeCase{"line\xe2\x80\xa8para\xe2\x80\xa9",
                               "line\\xE2\\x80\\xA8para\\xE2\\x80\\xA9"},
                    EscapeCase{"\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9",
                               "\\xE2\\x80\\xAA\\xE2\\x80\\xAE\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
                    EscapeCase{"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                               "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
                    // A backslash that an x follows, which would read as an
                    // escape; any other stays, a Windows path's separator.
                    EscapeCase{"\\x0A", "\\x5Cx0A"}, EscapeCase{"\\\\x", "\\\\x5Cx"},
                    EscapeCase{"\\\n", "\\\\x0A"},
                    EscapeCase{"C:\\jobs\\X0A\\", "C:\\jobs\\X0A\\"}));

// Every name of up to four characters made of backslash, x, hex digits, a
// line feed and the bytes of U+2028.
std::vector<std::string> names_of_tricky_characters() {
    const std::string alphabet = "\\x0A\n\xe2\x80\xa8";
    std::vector<std::string> names{""};
    for (std::size_t start = 0; names[start].size() < 4; ++start)
        for (const char character : alphabet) names.push_back(names[start] + character);
    return names;
}

TEST(Refusal, ShowsNoTwoNamesAlike) {
    std::map<std::string, std::string> named;
    for (const std::string& name : names_of_tricky_characters()) {
        const std::string line = refusal_line(name, CellStatus::refused(Refusal::not_regular_file));
        const auto [earlier, unique] = named.emplace(line, name);
        EXPECT_TRUE(unique) << describe(name) << " and " << describe(earlier->second)
                            << " are both shown as " << describe(line);
    }
}

// The name that a shown name reads as: each \xNN taken for its byte.
std::string read_back(const std::string& shown) {
    std::string name;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (shown.compare(at, 2, "\\x") == 0 && at + 3 < shown.size() &&
            std::isxdigit(static_cast<unsigned char>(shown[at + 2])) &&
            std::isxdigit(static_cast<unsigned char>(shown[at + 3]))) {
            name += static_cast<char>(std::stoi(shown.substr(at + 2, 2), nullptr, 16));
            at += 3;
        } else {
            name += shown[at];
        }
    }
    return name;
}

std::string not_regular_line(const std::string& name) {
    return refusal_line(name, CellStatus::refused(Refusal::not_regular_file));
}

// Whether the name is cut short: more of it would not change its line.
bool is_cut(const std::string& name) {
    return not_regular_line(name + std::string(40, 'n')) == not_regular_line(name);
}

TEST(Refusal, ShowsNoCutNameAsAnUncutOne) {
    // Each tricky name of up to three bytes after padding of each length
    // about the one at which a name is cut short, and more than fits; then
    // the name that its line shows, read back, which must be cut short too
    // if it is shown alike.
    const std::string before = "setbyte: value cell ", after = ": is not a regular file";
    for (std::size_t padding = platform::max_refusal_length - 300;
         padding < platform::max_refusal_length - 270; ++padding)
        for (const std::string& tricky : names_of_tricky_characters()) {
            if (tricky.size() > 3) break;
            const std::string cut = std::string(padding, 'n') + tricky + std::string(40, 'n');
            const std::string line = not_regular_line(cut);
            ASSERT_EQ(line.substr(0, before.size()), before);
            ASSERT_EQ(line.substr(line.size() - after.size()), after);
            const std::string other =
                read_back(line.substr(before.size(), line.size() - before.size() - after.size()));
            EXPECT_TRUE(not_regular_line(other) != line || is_cut(other))
                << describe(cut) << " and " << describe(other) << " are both shown as "
                << describe(line);
        }
}

TEST(Refusal, CutsANameBetweenCharactersOnly) {
    // a character | as it is shown
    const std::pair<std::string, std::string> characters[] = {
        {"\xc3\xa9", "\xc3\xa9"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xe2\x80\xa8", "\\xE2\\x80\\xA8"}};
    const std::string before = "setbyte: value cell ", after = "\\x...: is not a regular file";
    for (const auto& [character, shown] : characters)
        for (std::size_t padding = platform::max_refusal_length - 300;
             padding < platform::max_refusal_length - 270; ++padding) {
            std::string name(padding, 'n');
            for (int i = 0; i < 20; ++i) name += character;
            const std::string line = not_regular_line(name);
            if (line.size() < before.size() + padding + after.size()) break;  // padding cut
            ASSERT_EQ(line.substr(line.size() - after.size()), after) << describe(name);
            const std::size_t kept = line.size() - before.size() - padding - after.size();
            std::string expected;
            while (expected.size() < kept) expected += shown;
            EXPECT_EQ(line.substr(before.size() + padding, kept), expected) << describe(name);
        }
}

TEST(Refusal, ReadsNoByteBeyondTheName) {
    // The name ends inside a bidirectional override whose last byte follows.
    const char bytes[] = "cut\xe2\x80\xae";
    EXPECT_EQ(
        refusal_line(platform::Text{bytes, 5}, CellStatus::refused(Refusal::not_regular_file)),
        "setbyte: value cell cut\xe2\\x80: is not a regular file");
}

TEST(Refusal, CutsAVeryLongNameShortAndKeepsTheReason) {
    const std::string line =
        refusal_line(std::string(10000, '\n'), CellStatus::refused(Refusal::several_links));
    EXPECT_LE(line.size(), platform::max_refusal_length);
    EXPECT_EQ(line.substr(0, 24), "setbyte: value cell \\x0A");
    const std::string tail = "\\x0A\\x...: has more than one link";
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
}

}  // namespace
