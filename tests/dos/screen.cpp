// SCREEN.COM, a helper of the DOS tests.
//   SCREEN PAINT  sets every attribute of the text screen to 1Fh (white on
//                 blue), so that text written later in other colours shows.
//   SCREEN MARK   sets the byte at 0000:0473, above the value cell, to 5Ah,
//                 so that a store that wrote more than its byte shows.
//   SCREEN        writes DUMP.BIN: the cursor's row and column, the word at
//                 0000:0472 (the value cell and the byte above it), then
//                 the 80x25 text screen as character and attribute pairs.
#include "platform.h"

namespace {

constexpr unsigned short text_screen_segment = 0xB800;
constexpr unsigned screen_bytes = 80 * 25 * 2;
constexpr unsigned char paint_attribute = 0x1F;

constexpr unsigned short bios_reset_flag = 0x472;
constexpr unsigned screen_start = 4;
constexpr unsigned char mark = 0x5A;

unsigned char dump[screen_start + screen_bytes];

void paint_screen() {
    for (unsigned offset = 1; offset < screen_bytes; offset += 2) {
        asm volatile("movw %w0, %%fs\n\tmovb %b1, %%fs:(%2)"
                     :
                     : "r"(text_screen_segment), "q"(paint_attribute), "r"(offset)
                     : "memory");
    }
}

void mark_above_cell() {
    asm volatile("movw %w0, %%fs\n\tmovb %b1, %%fs:(%2)"
                 :
                 : "r"(0), "q"(mark), "r"(bios_reset_flag + 1)
                 : "memory");
}

void read_cursor(unsigned char& row, unsigned char& column) {
    unsigned short ax = 0x0F00, bx = 0, cx = 0, dx = 0;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "cc");  // BH: the active page
    ax = 0x0300;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc");
    row = static_cast<unsigned char>(dx >> 8);
    column = static_cast<unsigned char>(dx);
}

void read_reset_flag(unsigned char* bytes) {
    for (unsigned offset = 0; offset < 2; ++offset) {
        unsigned char byte;
        asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %b0"
                     : "=q"(byte)
                     : "r"(0), "r"(bios_reset_flag + offset)
                     : "memory");
        bytes[offset] = byte;
    }
}

void read_screen(unsigned char* bytes) {
    for (unsigned offset = 0; offset < screen_bytes; ++offset) {
        unsigned char byte;
        asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %b0"
                     : "=q"(byte)
                     : "r"(text_screen_segment), "r"(offset)
                     : "memory");
        bytes[offset] = byte;
    }
}

void write_dump_file() {
    static const char name[] = "DUMP.BIN";
    unsigned short ax = 0x3C00, cx = 0;
    asm volatile("int $0x21" : "+a"(ax), "+c"(cx) : "d"(name) : "cc", "memory");
    unsigned short handle = ax;
    ax = 0x4000;
    cx = sizeof dump;
    asm volatile("int $0x21" : "+a"(ax), "+c"(cx) : "b"(handle), "d"(dump) : "cc", "memory");
    ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc", "memory");
}

}  // namespace

const char platform::program_name[] = "screen";

platform::ProgramEnd platform::program_main() {
    unsigned char first = ' ';
    while (platform::next_tail_byte(first) && first == ' ') {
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
    return {0, false};
}
