#include "refusal.h"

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
        case Refusal::system_error: break;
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

// C0 controls, DEL, and the C1 controls as UTF-8 encodes them (C2 80 to
// C2 9F), which terminals also act on.
unsigned control_length(Text name, unsigned at) {
    const auto byte = static_cast<unsigned char>(name.bytes[at]);
    if (byte < 0x20 || byte == 0x7F) return 1;
    if (byte == 0xC2 && at + 1 < name.length) {
        const auto next = static_cast<unsigned char>(name.bytes[at + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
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
constexpr Text cut_short = literal("...");

void put_name(Text name, LineWriter& line) {
    for (unsigned at = 0; at < name.length;) {
        const unsigned control = control_length(name, at);
        const unsigned width = control == 0 ? 1 : 4 * control;
        if (!line.fits(width + room_after_name)) {
            line.put(cut_short);
            return;
        }
        if (control == 0) {
            line.put(name.bytes[at++]);
        } else {
            for (unsigned i = 0; i < control; ++i)
                put_escaped(static_cast<unsigned char>(name.bytes[at++]), line);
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
    line.put(status.reason == Refusal::system_error ? system_words : reason_words(status.reason));
    if (cell.is_default) line.put(literal(" (set SETBYTE_CELL to name a cell of your own)"));
    return line.length();
}

CellStatus tell_refusal(CellName cell, CellStatus status) {
    char words[256];
    const Text system_words = status.reason == Refusal::system_error
                                  ? system_error_words(status.system_error, words)
                                  : literal("");
    char line[max_refusal_length];
    write_error_line(Text{line, compose_refusal(cell, status, system_words, line)});
    return status;
}

}  // namespace platform
