// SCREEN.COM, a helper of the DOS tests.
//   SCREEN PAINT  sets every attribute of the text screen to 1Fh (white on
//                 blue), so that text written later in other colours shows.
//   SCREEN MARK   sets the byte at 0000:0473, above the value cell, to 5Ah,
//                 so that a store that wrote more than its byte shows.
//   SCREEN        writes DUMP.BIN: the cursor's row and column, the word at
//                 0000:0472 (the value cell and the byte above it), then
//                 the 80x25 text screen as character and attribute pairs.
#include "real_mode.h"
#include "tool.h"

namespace {

constexpr unsigned short text_screen_segment = 0xB800;
constexpr unsigned screen_bytes = 80 * 25 * 2;
constexpr unsigned char paint_attribute = 0x1F;

constexpr unsigned short bios_reset_flag = 0x472;
constexpr unsigned screen_start = 4;
constexpr unsigned char mark = 0x5A;

unsigned char dump[screen_start + screen_bytes];

void paint_screen() {
    for (unsigned short offset = 1; offset < screen_bytes; offset += 2)
        real_mode::set_far_byte(text_screen_segment, offset, paint_attribute);
}

void mark_above_cell() { real_mode::set_far_byte(0, bios_reset_flag + 1, mark); }

void read_cursor(unsigned char& row, unsigned char& column) {
    const unsigned short page = real_mode::video_bios(0x0F00, 0) & 0xFF00;
    real_mode::Registers cursor{0x0300, page};
    real_mode::video_bios(cursor);
    row = static_cast<unsigned char>(cursor.dx >> 8);
    column = static_cast<unsigned char>(cursor.dx);
}

void read_reset_flag(unsigned char* bytes) {
    for (unsigned short offset = 0; offset < 2; ++offset)
        bytes[offset] = real_mode::far_byte(0, bios_reset_flag + offset);
}

void read_screen(unsigned char* bytes) {
    for (unsigned short offset = 0; offset < screen_bytes; ++offset)
        bytes[offset] = real_mode::far_byte(text_screen_segment, offset);
}

void write_dump_file() {
    static const char name[] = "DUMP.BIN";
    const auto address = [](const void* bytes) {
        return static_cast<unsigned short>(reinterpret_cast<unsigned long>(bytes));
    };
    real_mode::Registers file{0x3C00, 0, 0, address(name)};
    real_mode::dos(file);
    const unsigned short handle = file.ax;
    file = {0x4000, handle, sizeof dump, address(dump)};
    real_mode::dos(file);
    file = {0x3E00, handle};
    real_mode::dos(file);
}
}  // namespace

unsigned char tool::run() {
    unsigned char first = ' ';
    while (tool::next_tail_byte(first) && first == ' ') {
    }
    if (first == 'P' || first == 'p') {
        paint_screen();
    } else if (first == 'M' || first == 'm') {
        mark_above_cell();
    } else {
        read_cursor(dump[0], dump[1]);
        read_reset_flag(dump + 2);
        read_screen(dump + screen_start);
        write_dump_file();
    }
    return 0;
}
