// LAUNCH.COM, a helper of the DOS tests: runs a program with an exact
// command tail and, if asked, with only so much free memory.
//
//   LAUNCH PROGRAM TAILFILE
//       runs PROGRAM (INT 21h 4B00h) with the bytes of TAILFILE, up to 127,
//       as its command tail, and ends with its exit code.
//   LAUNCH PROGRAM TAILFILE FIRST LAST
//       runs PROGRAM once for each F from FIRST to LAST, each time with
//       exactly F paragraphs of free memory, right below a block of the
//       launcher's own that is filled with a pattern. Before each run the
//       value cell is set to F's low byte. Writes one line per run to the
//       standard output, where the program's own output lands too:
//           F|OUTPUT|EXIT CELL BLOCK ABOVE
//       EXIT is the program's exit code, CELL the value cell afterwards,
//       BLOCK the paragraphs of the program's memory block (0 if it was not
//       found in the free memory) and ABOVE "intact" when the memory
//       control block and the 64 KiB above the program's block are as they
//       were, else "changed@N", N the offset from the block's end of the
//       first byte that changed. A run that DOS refused reads
//       F|exec-error CODE, a memory layout that the launcher could not
//       make F|layout.
#include "real_mode.h"
#include "tool.h"

namespace {

constexpr unsigned short value_cell_offset = 0x472;
constexpr unsigned short pattern_word = 0xA55A;
constexpr unsigned short own_paragraphs = 0x1000;  // the launcher's own 64 KiB
constexpr unsigned short standard_output = 1;

char program[80];
char tail_file[80];
unsigned char tail[129];  // length, up to 127 bytes, CR

struct ExecParameters {
    unsigned short environment;  // 0: a copy of the launcher's
    unsigned short tail_offset, tail_segment;
    unsigned short fcb1_offset, fcb1_segment;
    unsigned short fcb2_offset, fcb2_segment;
} parameters;

unsigned long saved_stack;

unsigned short data_segment() {
    unsigned short segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

void write(const char* bytes, unsigned short count) {
    real_mode::Registers r{0x4000, standard_output, count,
                           static_cast<unsigned short>(reinterpret_cast<unsigned long>(bytes))};
    real_mode::dos(r);
}

void write_text(const char* text) {
    unsigned short count = 0;
    while (text[count] != 0) ++count;
    write(text, count);
}

void write_number(unsigned long number) {
    char digits[10];
    unsigned count = 0;
    do {
        digits[sizeof digits - 1 - count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    write(digits + sizeof digits - count, static_cast<unsigned short>(count));
}

// The next word of the launcher's tail, NUL-terminated; false at its end.
bool next_word(char* word, unsigned size) {
    unsigned char byte = ' ';
    while (tool::next_tail_byte(byte) && byte == ' ') {
    }
    if (byte == ' ') return false;
    unsigned length = 0;
    do {
        if (length + 1 < size) word[length++] = static_cast<char>(byte);
    } while (tool::next_tail_byte(byte) && byte != ' ');
    word[length] = 0;
    return true;
}

unsigned short number_of(const char* text) {
    unsigned short number = 0;
    while (*text >= '0' && *text <= '9')
        number = static_cast<unsigned short>(number * 10 + (*text++ - '0'));
    return number;
}

bool read_tail_file() {
    real_mode::Registers r{0x3D00, 0, 0,
                           static_cast<unsigned short>(reinterpret_cast<unsigned long>(tail_file))};
    if (real_mode::dos(r)) return false;
    const unsigned short handle = r.ax;
    r = {0x3F00, handle, 127,
         static_cast<unsigned short>(reinterpret_cast<unsigned long>(tail + 1))};
    const bool failed = real_mode::dos(r);
    tail[0] = static_cast<unsigned char>(r.ax);
    tail[1 + tail[0]] = '\r';
    r = {0x3E00, handle};
    real_mode::dos(r);
    return !failed;
}

// Functions 49h and 4Ah take the block's segment in ES.
bool resize_block(unsigned short segment, unsigned short paragraphs) {
    bool carry;
    unsigned short ax = 0x4A00;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x21\n\tpopw %%es"
                 : "=@ccc"(carry), "+a"(ax), "+b"(paragraphs)
                 : "r"(segment)
                 : "memory");
    return !carry;
}

void free_block(unsigned short segment) {
    unsigned short ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "cc", "memory");
}

// The largest free block, in paragraphs.
unsigned short largest_free() {
    unsigned short ax = 0x4800, bx = 0xFFFF;
    real_mode::dos(ax, bx);
    return bx;
}

// Allocates PARAGRAPHS; returns the block's segment, 0 on failure.
unsigned short allocate(unsigned short paragraphs) {
    unsigned short ax = 0x4800;
    return real_mode::dos(ax, paragraphs) ? 0 : ax;
}

// Memory control block fields: the paragraph before each block.
unsigned short block_size(unsigned short control_block) {
    return static_cast<unsigned short>(real_mode::far_byte(control_block, 3) |
                                       real_mode::far_byte(control_block, 4) << 8);
}

// Sets WORDS words from SEGMENT:0000 on to VALUE, through ES.
void fill(unsigned short segment, unsigned short words, unsigned short value) {
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\txorw %%di, %%di\n\trep stosw\n\tpopw %%es"
                 : "+c"(words)
                 : "r"(segment), "a"(value)
                 : "di", "memory");
}

// The offset of the first word of the 64 KiB from SEGMENT:0000 on that no
// longer holds the pattern, or 0x10000 when they all do: the compare stops
// after the first word that differs.
unsigned long first_change(unsigned short segment) {
    bool equal;
    unsigned short words = 0x8000;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\txorw %%di, %%di\n\trepe scasw\n\tpopw %%es"
                 : "=@ccz"(equal), "+c"(words)
                 : "r"(segment), "a"(pattern_word)
                 : "di", "memory");
    return equal ? 0x10000 : (0x7FFFUL - words) * 2;
}

// EXEC may leave no register as it was (DOS 2 even changes SS:SP), so the
// segments and the stack are set again from CS, which a .COM shares with
// them. Returns the DOS error code, 0 when the program ran.
unsigned short execute() {
    parameters.environment = 0;
    parameters.tail_offset = static_cast<unsigned short>(reinterpret_cast<unsigned long>(tail));
    parameters.tail_segment = parameters.fcb1_segment = parameters.fcb2_segment = data_segment();
    parameters.fcb1_offset = 0x5C;
    parameters.fcb2_offset = 0x6C;
    bool carry;
    unsigned short ax = 0x4B00;
    asm volatile(
        "push %%ebp\n\tpushw %%ds\n\tpushw %%es\n\tmovl %%esp, %[saved]\n\t"
        "int $0x21\n\t"
        "movw %%cs, %%bp\n\tmovw %%bp, %%ds\n\tmovw %%bp, %%es\n\tmovw %%bp, %%ss\n\t"
        "movl %[saved], %%esp\n\tpopw %%es\n\tpopw %%ds\n\tpop %%ebp"
        : "=@ccc"(carry), "+a"(ax), [saved] "=m"(saved_stack)
        : "b"(&parameters), "d"(program)
        : "ecx", "esi", "edi", "memory");
    return carry ? ax : 0;
}

unsigned char exit_code_of_child() {
    unsigned short ax = 0x4D00;
    return static_cast<unsigned char>(real_mode::dos(ax));
}

// Leaves exactly FREE paragraphs free, cleared, right below a block of
// at least 64 KiB filled with the pattern; returns that block's segment (0
// on failure) and the hole's.
unsigned short make_hole(unsigned short free, unsigned short& hole) {
    hole = allocate(largest_free());
    if (hole == 0 || !resize_block(hole, free)) return 0;
    const unsigned short guard = allocate(largest_free());
    if (guard != hole + free + 1 || block_size(guard - 1) < 0x1000) {
        free_block(hole);
        if (guard != 0) free_block(guard);
        return 0;
    }
    fill(hole, free < 0x1000 ? free * 8 : 0x8000, 0);
    fill(guard, 0x8000, pattern_word);
    free_block(hole);
    if (largest_free() == free) return guard;
    free_block(guard);
    return 0;
}

// The child's PSP: the paragraph of the hole that starts with INT 20h and
// whose word 02h names the end of the hole, where the child's block ended.
// 0 when there is none.
unsigned short child_psp(unsigned short hole, unsigned short end) {
    for (unsigned short segment = hole; segment < end; ++segment) {
        if (real_mode::far_byte(segment, 0) == 0xCD && real_mode::far_byte(segment, 1) == 0x20 &&
            real_mode::far_byte(segment, 2) == (end & 0xFF) &&
            real_mode::far_byte(segment, 3) == end >> 8)
            return segment;
    }
    return 0;
}

// DOSBox's loader itself writes the top six bytes of the child's segment,
// even when the child's block ends below them: the entry point 0100h and
// the PSP's segment, through which it starts the child, and a zero word at
// FFFEh. Those bytes, when they hold just that, are set back to what was
// there before (the pattern, or the control block when the child's block
// is one paragraph short of 64 KiB), so that only the child's own writes
// show.
void undo_loader_words(unsigned short psp, unsigned short guard,
                       const unsigned char* control_block) {
    const unsigned short top = static_cast<unsigned short>(psp + 0x0FFF);  // PSP:FFF0h
    const unsigned short loader_words[] = {0x0100, psp, 0};
    if (top < guard - 1) return;
    for (unsigned short i = 0; i < 3; ++i) {
        const unsigned short offset = static_cast<unsigned short>(0xA + 2 * i);
        if ((real_mode::far_byte(top, offset) | real_mode::far_byte(top, offset + 1) << 8) !=
            loader_words[i])
            return;
    }
    for (unsigned short offset = 0xA; offset < 0x10; ++offset) {
        const unsigned char before = top == guard - 1 ? control_block[offset]
                                     : offset & 1     ? pattern_word >> 8
                                                      : pattern_word & 0xFF;
        real_mode::set_far_byte(top, offset, before);
    }
}

void run_with_free_memory(unsigned short free) {
    write_number(free);
    write_text("|");
    unsigned short hole;
    const unsigned short guard = make_hole(free, hole);
    if (guard == 0) {
        write_text("layout\r\n");
        return;
    }
    unsigned char control_block[16];
    for (unsigned short i = 0; i < 16; ++i) control_block[i] = real_mode::far_byte(guard - 1, i);
    real_mode::set_far_byte(0, value_cell_offset, static_cast<unsigned char>(free));
    const unsigned short error = execute();
    if (error != 0) {
        write_text("exec-error ");
        write_number(error);
    } else {
        const unsigned char status = exit_code_of_child();
        const unsigned short end = static_cast<unsigned short>(guard - 1);
        const unsigned short psp = child_psp(hole, end);
        if (psp != 0) undo_loader_words(psp, guard, control_block);
        unsigned long change = 0;
        while (change < 16 && real_mode::far_byte(end, change) == control_block[change]) ++change;
        if (change == 16) change = 16 + first_change(guard);
        write_text("|");
        write_number(status);
        write_text(" ");
        write_number(real_mode::far_byte(0, value_cell_offset));
        write_text(" ");
        write_number(psp == 0 ? 0 : end - psp);
        if (change == 16 + 0x10000) {
            write_text(" intact");
        } else {
            write_text(" changed@");
            write_number(change);
        }
    }
    write_text("\r\n");
    free_block(guard);
}

}  // namespace

unsigned char tool::run() {
    constexpr unsigned char failed = 255;
    char first[8], last[8];
    if (!next_word(program, sizeof program) || !next_word(tail_file, sizeof tail_file) ||
        !read_tail_file()) {
        write_text("launch: usage: LAUNCH PROGRAM TAILFILE [FIRST LAST]\r\n");
        return failed;
    }
    resize_block(data_segment(), own_paragraphs);
    if (next_word(first, sizeof first) && next_word(last, sizeof last)) {
        const unsigned short most = number_of(last);
        for (unsigned short free = number_of(first); free <= most; ++free)
            run_with_free_memory(free);
        return 0;
    }
    const unsigned short error = execute();
    if (error != 0) {
        write_text("launch: exec-error ");
        write_number(error);
        write_text("\r\n");
        return failed;
    }
    return exit_code_of_child();
}
