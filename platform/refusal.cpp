#include "refusal.h"

#include "cell_setting_name.h"
#include "platform.h"

namespace platform {

namespace {

Text reason_words(Refusal reason) {
    switch (reason) {
        case Refusal::none: break;
        case Refusal::symbolic_link: return literal("is a symbolic link");
        case Refusal::not_regular_file: return literal("is not a regular file");
        case Refusal::owned_by_another_user: return literal("is owned by another user");
        case Refusal::writable_by_others: return literal("is writable by group or others");
        case Refusal::several_links: return literal("has more than one link");
        case Refusal::longer_than_one_byte: return literal("is longer than one byte");
        case Refusal::missing_directory: return literal("is in a directory that does not exist");
        case Refusal::kernel_file_system: return literal("is on a kernel file system");
        case Refusal::saved_to_disk: return literal("is a registry key that is saved to disk");
        case Refusal::replaced: return literal("was replaced by another file as it was opened");
        case Refusal::open_to_others_without_proc:
            return literal("is in a directory that others may write, and /proc is not mounted");
        case Refusal::kept_changing: return literal("was made and removed by others at every try");
        case Refusal::system_error:
        case Refusal::system_error_after_write: break;
    }
    return literal("cannot be used");
}

// Appends to a line of fixed size, dropping what does not fit.
class LineWriter {
public:
    explicit LineWriter(char (&line)[max_refusal_length]) : line_(line) {}

    bool fits(unsigned count) const { return length_ + count <= max_refusal_length; }
    void put(char byte) { line_[length_++] = byte; }
    void put(Text text) {
        for (unsigned i = 0; i < text.length && fits(1); ++i) put(text.bytes[i]);
    }
    unsigned length() const { return length_; }

private:
    char* line_;
    unsigned length_ = 0;
};

unsigned char byte_at(Text name, unsigned at) { return static_cast<unsigned char>(name.bytes[at]); }

// The length of the well-formed UTF-8 sequence at `at`, or 0 where none
// starts there.
unsigned utf8_length(Text name, unsigned at) {
    const unsigned char lead = byte_at(name, at);
    unsigned length;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    if (name.length - at < length) return 0;
    for (unsigned i = 1; i < length; ++i) {
        const unsigned char next = byte_at(name, at + i);
        if (next < low || next > high) return 0;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// Whether the character encoded at `at` in `length` bytes is one that
// terminals act on, that ends a line to some viewers, or that reorders the
// text around it: a C1 control (U+0080 to U+009F), the line and paragraph
// separators (U+2028, U+2029), a bidirectional embedding, override or
// isolate (U+202A to U+202E, U+2066 to U+2069).
bool is_hidden_control(Text name, unsigned at, unsigned length) {
    const unsigned char second = byte_at(name, at + 1);
    if (length == 2) return byte_at(name, at) == 0xC2 && second <= 0x9F;
    if (length != 3 || byte_at(name, at) != 0xE2) return false;
    const unsigned char third = byte_at(name, at + 2);
    return (second == 0x80 && third >= 0xA8 && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

// Whether the byte at `at` is a backslash that would read as the start of
// an escape (\xNN). Other backslashes are shown as they are, so that a
// Windows path keeps its separators.
bool would_read_as_escape(Text name, unsigned at) {
    return name.bytes[at] == '\\' && at + 1 < name.length && name.bytes[at + 1] == 'x';
}

// The next character of the name at `at`: how many bytes it takes, and
// whether they are shown escaped. C0 controls and DEL are; so is a byte
// 0x80 to 0x9F outside a UTF-8 sequence, a C1 control to a terminal that
// reads single bytes, and a backslash before an x, so that no two names
// are shown alike. Other bytes outside a sequence are shown as they are.
struct NameCharacter {
    unsigned length;
    bool escaped;
};

NameCharacter character_at(Text name, unsigned at) {
    const unsigned char byte = byte_at(name, at);
    if (byte < 0x80) return {1, byte < 0x20 || byte == 0x7F || would_read_as_escape(name, at)};
    const unsigned length = utf8_length(name, at);
    if (length == 0) return {1, byte <= 0x9F};
    return {length, is_hidden_control(name, at, length)};
}

void put_escaped(unsigned char byte, LineWriter& line) {
    constexpr char hex[] = "0123456789ABCDEF";
    line.put('\\');
    line.put('x');
    line.put(hex[byte >> 4]);
    line.put(hex[byte & 0x0F]);
}

// Room kept after the name for ": ", the reason and the hint.
constexpr unsigned room_after_name = 256;
// Ends a name cut short. No name is shown so: its backslash before an x
// is always shown escaped, so that \x is followed by two hex digits.
constexpr Text cut_short = literal("\\x...");

void put_name(Text name, LineWriter& line) {
    for (unsigned at = 0; at < name.length;) {
        const NameCharacter character = character_at(name, at);
        const unsigned width = character.escaped ? 4 * character.length : character.length;
        if (!line.fits(width + room_after_name)) {
            line.put(cut_short);
            return;
        }
        for (const unsigned end = at + character.length; at < end; ++at) {
            if (character.escaped)
                put_escaped(byte_at(name, at), line);
            else
                line.put(name.bytes[at]);
        }
    }
}

}  // namespace

unsigned compose_refusal(CellName cell, CellStatus status, Text system_words,
                         char (&text)[max_refusal_length]) {
    LineWriter line(text);
    for (const char* name = program_name; *name != '\0'; ++name) line.put(*name);
    line.put(literal(": value cell "));
    put_name(cell.name, line);
    line.put(literal(": "));
    line.put(status.is_system_error() ? system_words : reason_words(status.reason));
    if (status.reason == Refusal::system_error_after_write)
        line.put(literal(", after the value was written: it may have been stored"));
    if (cell.is_default) {
        line.put(literal(" (set "));
        line.put(literal(cell_setting_name));
        line.put(literal(" to name a cell of your own)"));
    }
    return line.length();
}

CellStatus tell_refusal(CellName cell, CellStatus status) {
    char words[256];
    const Text system_words =
        status.is_system_error() ? system_error_words(status.system_error, words) : literal("");
    char line[max_refusal_length];
    write_error_line(Text{line, compose_refusal(cell, status, system_words, line)});
    return status;
}

}  // namespace platform
