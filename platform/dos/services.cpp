// DOS and BIOS services: the command tail in the Program Segment Prefix,
// the value cell in the BIOS data area, the screen through the video BIOS,
// and the DOS calls for the version, the memory block and the process end.
//
// The code runs in real mode with DS = ES = SS = the PSP's segment
// (real_mode.h).
#include "platform.h"
#include "real_mode.h"

// Offset 0 of the program's segment, set by the linker: g++ refuses to read
// through a pointer that it can see is null.
extern "C" const unsigned char program_segment_prefix[256];
// The paragraphs the program needs from the start of the PSP, set by the
// linker as the symbol's address.
extern "C" const char program_paragraphs[];

namespace {

constexpr unsigned tail_length_offset = 0x80;
constexpr unsigned tail_text_offset = 0x81;
constexpr unsigned char longest_tail = 127;  // the tail area ends at FFh

// The value cell: the low byte of the BIOS reset-flag word, 0000:0472.
constexpr unsigned short value_cell_offset = 0x472;

constexpr unsigned char report_attribute = 0x07;  // light grey on black

unsigned char tail_bytes_read;

unsigned char active_page() {
    return static_cast<unsigned char>(real_mode::video_bios(0x0F00, 0) >> 8);
}

// Teletype output: moves the cursor, wraps at the right edge and scrolls
// at the bottom.
void teletype(char character, unsigned char page) {
    real_mode::video_bios(
        static_cast<unsigned short>(0x0E00 | static_cast<unsigned char>(character)),
        static_cast<unsigned short>(page << 8));
}

// Teletype output keeps the attribute already on the screen, so the
// character is first written with the report's attribute in place.
void write_in_report_colours(char character, unsigned char page) {
    real_mode::video_bios(
        static_cast<unsigned short>(0x0900 | static_cast<unsigned char>(character)),
        static_cast<unsigned short>(page << 8 | report_attribute), 1);
    teletype(character, page);
}

}  // namespace

bool platform::next_tail_byte(unsigned char& byte) {
    unsigned char length = program_segment_prefix[tail_length_offset];
    if (length > longest_tail) length = longest_tail;
    if (tail_bytes_read == length) return false;
    byte = program_segment_prefix[tail_text_offset + tail_bytes_read++];
    return true;
}

platform::CellStatus platform::store_cell(unsigned char value) {
    real_mode::set_far_byte(0, value_cell_offset, value);
    return CellStatus::done();
}

platform::CellStatus platform::read_cell(unsigned char& value) {
    value = real_mode::far_byte(0, value_cell_offset);
    return CellStatus::done();
}

// DOS 1 answers function 30h with 0 in AL.
bool platform::system_is_new_enough() { return (real_mode::dos_version() & 0xFF) >= 2; }

// Grows the memory block to the largest that DOS allows: asking for FFFFh
// paragraphs fails and tells the largest size, which is then asked for.
bool platform::memory_suffices() {
    unsigned short ax = 0x4A00, paragraphs = 0xFFFF;
    real_mode::dos(ax, paragraphs);
    ax = 0x4A00;
    const bool failed = real_mode::dos(ax, paragraphs);
    const auto needed =
        static_cast<unsigned short>(reinterpret_cast<unsigned long>(program_paragraphs));
    return !failed && paragraphs >= needed;
}

// Function 09h writes up to a '$', so the message is copied with one.
void platform::write_standard_output(Text message) {
    char text[32];
    unsigned length = message.length < sizeof text - 1 ? message.length : sizeof text - 1;
    for (unsigned i = 0; i < length; ++i) text[i] = message.bytes[i];
    text[length] = '$';
    real_mode::dos(0x0900, text);
}

// Straight onto the screen, so redirecting standard output does not capture
// it: CR LF starts the next row even when the cursor is in column 1.
void platform::show_error_report(Text report) {
    const unsigned char page = active_page();
    teletype('\r', page);
    teletype('\n', page);
    for (unsigned i = 0; i < report.length; ++i) write_in_report_colours(report.bytes[i], page);
}

// Called by the start-up code: runs the program and ends the process.
// After a failed start check the version may be below 2, which lacks
// function 4Ch: function 00h exists on every version and ends with exit
// code 0.
extern "C" [[noreturn]] void run_program() {
    const platform::ProgramEnd end = platform::program_main();
    real_mode::dos(end.start_check_failed ? 0x0000
                                          : static_cast<unsigned short>(0x4C00 | end.exit_status));
    __builtin_unreachable();
}
