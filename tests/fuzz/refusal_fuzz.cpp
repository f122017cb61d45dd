// The refusal line for two cell names: each line is one line, within the
// longest message, with no character that a terminal acts on or that
// reorders the text; and a name shown whole gives a line that no other
// name gives, whether shown whole or cut short.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "platform.h"
#include "refusal.h"

const char platform::program_name[] = "setbyte";

// Not called: the target composes the line without writing it.
platform::Text platform::system_error_words(unsigned long, char (&)[256]) { return literal(""); }
void platform::write_error_line(Text) {}

namespace {

// The code point of the well-formed UTF-8 sequence at `at` and its length,
// or a length of 0 where none starts there.
struct Decoded {
    unsigned long code;
    std::size_t length;
};

Decoded decode(const std::string& line, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > line.size()) return {0, 0};
    unsigned long code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    static const unsigned long shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
    return {code, length};
}

bool is_shown_safely(unsigned long code) {
    return !(code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x2028 && code <= 0x202E) ||
             (code >= 0x2066 && code <= 0x2069));
}

// Every character a terminal shows as text; a byte outside a UTF-8
// sequence is one too unless a terminal that reads single bytes takes it
// for a C1 control.
void require_one_safe_line(const std::string& line) {
    FUZZ_REQUIRE(line.size() <= platform::max_refusal_length);
    for (std::size_t at = 0; at < line.size();) {
        const unsigned char byte = static_cast<unsigned char>(line[at]);
        const Decoded decoded = byte < 0x80 ? Decoded{byte, 1} : decode(line, at);
        if (decoded.length == 0) {
            FUZZ_REQUIRE(byte >= 0xA0);
            ++at;
            continue;
        }
        FUZZ_REQUIRE(is_shown_safely(decoded.code));
        at += decoded.length;
    }
}

constexpr char line_start[] = "setbyte: value cell ";
constexpr char line_end[] = ": is a symbolic link";

// Whether `line` shows `name` whole: its name, with each \xNN read back as
// the byte it stands for, is `name`.
bool shows_whole(const std::string& line, const std::string& name) {
    const std::size_t start = sizeof line_start - 1, end = line.size() - (sizeof line_end - 1);
    std::string shown;
    for (std::size_t at = start; at < end; ++at) {
        if (line.compare(at, 2, "\\x") == 0 && at + 4 <= end &&
            std::isxdigit(static_cast<unsigned char>(line[at + 2])) &&
            std::isxdigit(static_cast<unsigned char>(line[at + 3]))) {
            shown += static_cast<char>(std::stoi(line.substr(at + 2, 2), nullptr, 16));
            at += 3;
        } else {
            shown += line[at];
        }
    }
    return shown == name;
}

std::string refusal_line(const std::string& name, bool is_default) {
    // A copy of exactly the name's bytes, with no NUL after them, so that a
    // read past its end is one that AddressSanitizer sees.
    const std::vector<char> bytes(name.begin(), name.end());
    char line[platform::max_refusal_length];
    const platform::CellName cell{{bytes.data(), static_cast<unsigned>(bytes.size())}, is_default};
    const unsigned length = platform::compose_refusal(
        cell, platform::CellStatus::refused(platform::Refusal::symbolic_link), platform::literal(""), line);
    return std::string(line, length);
}

}  // namespace

// The input: a byte whose low bit says whether the cell is the default one,
// two bytes giving where the first name ends, then the two names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const bool is_default = (data[0] & 1) != 0;
    const std::string names(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::size_t split = (std::size_t{data[1]} << 8 | data[2]) % (names.size() + 1);
    const std::string first = names.substr(0, split), second = names.substr(split);
    const std::string first_line = refusal_line(first, is_default);
    const std::string second_line = refusal_line(second, is_default);
    require_one_safe_line(first_line);
    require_one_safe_line(second_line);
    // Names cut short at the same place may share a line; a name shown
    // whole shares it with no other name, cut or whole.
    if (first != second && first_line == second_line)
        FUZZ_REQUIRE(!shows_whole(first_line, first) && !shows_whole(second_line, second));
    return 0;
}
