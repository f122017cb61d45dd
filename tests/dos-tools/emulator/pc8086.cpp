// pc8086: runs one DOS .COM program on an emulated PC that behaves as an
// 8086, and says on standard output how it ended and what it left behind.
//
// The processor is libx86emu's, which is a 386: every instruction that an
// 8086 lacks is refused before it runs, and the two answers in which an
// 8086 differs from it (the FLAGS bits 12-15 that PUSHF stores, and the
// value that PUSH SP stores) are corrected. DOS and the BIOS are the few
// calls that the programs make, emulated here; any other interrupt, DOS or
// BIOS function, port access or write outside the program's memory block
// stops the run and is reported. Interrupts from the hardware can be
// made to come before every instruction but the first (that boundary is
// the loader's, which no program can close): each overwrites the given
// number of bytes below SS:SP, as its frame and its handler's pushes would.
// SP starts at the top of the block, as DOS leaves it, or at FFFEh over any
// block, as DOSBox leaves it.
//
// The report, one "NAME VALUE" line each: end (4Ch, 00h, 20h, refused,
// fault, steps, or exec-error 8 when the block cannot hold the file),
// fault (where and why, for the three ends so named), exit, cell (the bytes
// at 0000:0472 and 0473h; 0473h starts as 5Ah), output (what function 09h
// wrote), row and attributes for each screen row that changed, cursor, and
// instructions (each INT and each repeated string instruction counted once),
// and calls-with-interrupts-off (the INTs made while IF was clear).
// Bytes outside 20h-7Eh, and the backslash, are written as \xHH.
#include <x86emu.h>

#include <array>
#include <charconv>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr unsigned memory_size = 0x100000;  // an 8086 addresses 1 MiB and wraps
constexpr unsigned psp_segment = 0x1000;
constexpr unsigned top_segment = 0xA000;  // where the video memory begins
constexpr unsigned image_offset = 0x100;
constexpr unsigned tail_area = 0x81;
constexpr unsigned longest_tail = 0x100 - tail_area;  // 81h to FFh

constexpr unsigned value_cell = 0x472;
constexpr unsigned char reset_flag_high = 0x5A;  // at 0473h, left alone by the programs

constexpr unsigned columns = 80;
constexpr unsigned rows = 25;
constexpr unsigned screen_memory = 0xB8000;
constexpr unsigned screen_bytes = columns * rows * 2;
constexpr unsigned char blank_attribute = 0x07;

// What a hardware interrupt leaves below SP: no digit, no text.
constexpr unsigned char interrupt_stack_fill = 0xCC;

// The BIOS data area: what the video BIOS keeps about the screen.
constexpr unsigned bios_video_mode = 0x449;
constexpr unsigned bios_columns = 0x44A;
constexpr unsigned bios_cursor_column = 0x450;  // page 0
constexpr unsigned bios_cursor_row = 0x451;
constexpr unsigned bios_cursor_shape = 0x460;  // end line, then start line
constexpr unsigned bios_active_page = 0x462;
constexpr unsigned bios_last_row = 0x484;

// The carry flag reports a failed DOS call.
constexpr unsigned carry_flag = 0x0001;
constexpr unsigned interrupt_flag = 0x0200;
constexpr unsigned flags_an_8086_keeps_set = 0xF000;

struct ScreenRow {
    unsigned row;
    unsigned char attribute;
    std::string text;
};

struct Options {
    unsigned dos_major = 3, dos_minor = 30;
    unsigned paragraphs = 0x1000;  // 64 KiB
    unsigned largest = 0;  // what function 4Ah can grow the block to; 0: its first size
    unsigned interrupt_stack = 0;  // bytes; 0: no hardware interrupts
    bool stack_at_segment_top = false;  // SP = FFFEh even in a smaller block
    std::string tail;
    int tail_length = -1;  // -1: the length of the tail
    unsigned char cell = 0;
    unsigned cursor_row = 0, cursor_column = 0;
    std::vector<ScreenRow> screen_rows;
    unsigned long steps = 100000;
    const char* program = nullptr;
};

enum class End { none, function_4c, function_00, int_20, refused, fault, steps, exec_error };

const char* end_name(End end) {
    switch (end) {
    case End::function_4c: return "4Ch";
    case End::function_00: return "00h";
    case End::int_20: return "20h";
    case End::refused: return "refused";
    case End::fault: return "fault";
    case End::steps: return "steps";
    case End::exec_error: return "exec-error 8";
    case End::none: break;
    }
    return "none";
}

// What an instruction does that the next code-hook call corrects.
enum class Correction { none, pushed_flags, pushed_sp };

struct Pc {
    std::array<unsigned char, memory_size> memory{};
    unsigned block_start = psp_segment * 16;
    unsigned block_end = 0;  // one past the last byte
    unsigned largest_block = 0;  // paragraphs
    unsigned interrupt_stack = 0;
    unsigned dos_major = 0, dos_minor = 0;
    unsigned long steps = 0, step_limit = 0;
    unsigned calls_with_interrupts_off = 0;
    unsigned instruction_segment = 0, instruction_offset = 0;
    Correction correction = Correction::none;
    End end = End::none;
    unsigned exit_code = 0;
    std::string fault;
    std::string standard_output;
};

unsigned linear(unsigned segment, unsigned offset) { return (segment * 16 + offset) % memory_size; }

unsigned word_at(const Pc& pc, unsigned address) {
    return pc.memory[address] | pc.memory[(address + 1) % memory_size] << 8;
}

void put_word(Pc& pc, unsigned address, unsigned value) {
    pc.memory[address] = static_cast<unsigned char>(value);
    pc.memory[(address + 1) % memory_size] = static_cast<unsigned char>(value >> 8);
}

bool in_block(const Pc& pc, unsigned address) {
    return address >= pc.block_start && address < pc.block_end;
}

// The block, the value cell and the text screen are the program's to write.
bool writable(const Pc& pc, unsigned address) {
    return in_block(pc, address) || address == value_cell ||
           (address >= screen_memory && address < screen_memory + screen_bytes);
}

// Ends the run as a fault, naming the instruction that caused it.
void fail(x86emu_t* emu, Pc& pc, End end, const char* format, ...) {
    char reason[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    char where[16];
    std::snprintf(where, sizeof where, "%04X:%04X ", pc.instruction_segment, pc.instruction_offset);
    pc.end = end;
    pc.fault = std::string(where) + reason;
    x86emu_stop(emu);
}

Pc& pc_of(x86emu_t* emu) { return *static_cast<Pc*>(emu->_private); }

unsigned memory_access(x86emu_t* emu, u32 address, u32* value, unsigned type) {
    Pc& pc = pc_of(emu);
    const unsigned sizes[] = {1, 2, 4, 1};
    const unsigned size = sizes[type & 3];
    switch (type & ~0xFFu) {
    case X86EMU_MEMIO_R:
    case X86EMU_MEMIO_X:
        *value = 0;
        for (unsigned i = 0; i < size; ++i)
            *value |= static_cast<u32>(pc.memory[(address + i) % memory_size]) << 8 * i;
        return 0;
    case X86EMU_MEMIO_W:
        for (unsigned i = 0; i < size; ++i) {
            const unsigned byte_address = (address + i) % memory_size;
            if (!writable(pc, byte_address)) {
                fail(emu, pc, End::fault, "write at %05Xh, outside the block %05Xh-%05Xh",
                     byte_address, pc.block_start, pc.block_end - 1);
                return 0;
            }
        }
        for (unsigned i = 0; i < size; ++i)
            pc.memory[(address + i) % memory_size] = static_cast<unsigned char>(*value >> 8 * i);
        return 0;
    default:
        fail(emu, pc, End::fault, "port %04Xh accessed", address);
        return 0;
    }
}

// The prefixes that an 8086 has: ES, CS, SS, DS, LOCK, REPNE, REP.
bool is_8086_prefix(unsigned char byte) {
    switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0xF0: case 0xF2: case 0xF3: return true;
    default: return false;
    }
}

// Why an 8086 cannot run the instruction with this opcode and ModRM byte,
// or nullptr when it can.
const char* missing_on_8086(unsigned char opcode, unsigned char modrm) {
    switch (opcode) {
    case 0x0F: return "two-byte opcode";
    case 0x60: case 0x61: return "PUSHA or POPA";
    case 0x62: case 0x63: return "BOUND or ARPL";
    case 0x64: case 0x65: return "FS or GS prefix";
    case 0x66: case 0x67: return "operand or address size prefix";
    case 0x68: case 0x6A: return "PUSH immediate";
    case 0x69: case 0x6B: return "IMUL immediate";
    case 0x6C: case 0x6D: case 0x6E: case 0x6F: return "INS or OUTS";
    case 0xC0: case 0xC1: return "shift by an immediate";
    case 0xC8: case 0xC9: return "ENTER or LEAVE";
    case 0xD6: case 0xF1: return "undefined on an 8086";
    case 0x8C: case 0x8E: return (modrm >> 3 & 7) >= 4 ? "FS or GS register" : nullptr;
    default: return nullptr;
    }
}

// Whether the BYTES below SS:SP lie inside the block, where WHAT pushes
// them; a fault otherwise.
bool stack_room_below(x86emu_t* emu, Pc& pc, unsigned bytes, const char* what) {
    for (unsigned below = 1; below <= bytes; ++below) {
        const unsigned address = linear(emu->x86.R_SS, (emu->x86.R_SP - below) & 0xFFFF);
        if (!in_block(pc, address)) {
            fail(emu, pc, End::fault, "%s pushes at %05Xh, outside the block %05Xh-%05Xh",
                 what, address, pc.block_start, pc.block_end - 1);
            return false;
        }
    }
    return true;
}

// A hardware interrupt, taken when IF is set, leaves its frame and its
// handler's pushes below SP: the program must keep nothing there.
bool take_hardware_interrupt(x86emu_t* emu, Pc& pc) {
    const bool first_instruction = pc.steps == 0;
    if (pc.interrupt_stack == 0 || first_instruction || !(emu->x86.R_FLG & interrupt_flag)) return true;
    if (!stack_room_below(emu, pc, pc.interrupt_stack, "an interrupt")) return false;
    for (unsigned below = 1; below <= pc.interrupt_stack; ++below)
        pc.memory[linear(emu->x86.R_SS, (emu->x86.R_SP - below) & 0xFFFF)] = interrupt_stack_fill;
    return true;
}

// An 8086 stores FLAGS with bits 12-15 set, and PUSH SP stores SP as it
// is after the push; the emulator stores neither so.
void correct_last_push(x86emu_t* emu, Pc& pc) {
    const unsigned top = linear(emu->x86.R_SS, emu->x86.R_SP);
    if (pc.correction == Correction::pushed_flags)
        put_word(pc, top, word_at(pc, top) | flags_an_8086_keeps_set);
    else if (pc.correction == Correction::pushed_sp)
        put_word(pc, top, emu->x86.R_SP);
    pc.correction = Correction::none;
}

int before_instruction(x86emu_t* emu) {
    Pc& pc = pc_of(emu);
    correct_last_push(emu, pc);
    pc.instruction_segment = emu->x86.R_CS;
    pc.instruction_offset = emu->x86.R_IP;
    if (!take_hardware_interrupt(emu, pc)) return 1;
    if (++pc.steps > pc.step_limit) {
        fail(emu, pc, End::steps, "still running after %lu instructions", pc.step_limit);
        return 1;
    }
    unsigned offset = pc.instruction_offset;
    auto byte_at = [&](unsigned i) { return pc.memory[linear(pc.instruction_segment, offset + i)]; };
    while (is_8086_prefix(byte_at(0))) ++offset;
    const unsigned char opcode = byte_at(0);
    if (const char* reason = missing_on_8086(opcode, byte_at(1))) {
        fail(emu, pc, End::refused, "%02X %02X: %s", opcode, byte_at(1), reason);
        return 1;
    }
    if (opcode == 0x9C) pc.correction = Correction::pushed_flags;
    if (opcode == 0x54) pc.correction = Correction::pushed_sp;
    return 0;
}

// Screen.

unsigned cursor_row(const Pc& pc) { return pc.memory[bios_cursor_row]; }
unsigned cursor_column(const Pc& pc) { return pc.memory[bios_cursor_column]; }

void set_cursor(Pc& pc, unsigned row, unsigned column) {
    pc.memory[bios_cursor_row] = static_cast<unsigned char>(row);
    pc.memory[bios_cursor_column] = static_cast<unsigned char>(column);
}

unsigned cell_address(unsigned row, unsigned column) {
    return screen_memory + (row * columns + column) * 2;
}

// Up one row; the new bottom row takes the attribute found at the cursor.
void scroll_up(Pc& pc) {
    const unsigned char attribute = pc.memory[cell_address(cursor_row(pc), cursor_column(pc)) + 1];
    std::memmove(&pc.memory[cell_address(0, 0)], &pc.memory[cell_address(1, 0)],
                 (rows - 1) * columns * 2);
    for (unsigned column = 0; column < columns; ++column) {
        pc.memory[cell_address(rows - 1, column)] = ' ';
        pc.memory[cell_address(rows - 1, column) + 1] = attribute;
    }
}

void line_feed(Pc& pc) {
    if (cursor_row(pc) < rows - 1)
        set_cursor(pc, cursor_row(pc) + 1, cursor_column(pc));
    else
        scroll_up(pc);
}

// Teletype output: control characters move the cursor; any other character
// is written in the attribute already there, and the cursor wraps at the
// right edge.
void teletype(Pc& pc, unsigned char character) {
    switch (character) {
    case '\r': set_cursor(pc, cursor_row(pc), 0); return;
    case '\n': line_feed(pc); return;
    case '\b': if (cursor_column(pc) > 0) set_cursor(pc, cursor_row(pc), cursor_column(pc) - 1); return;
    case '\a': return;
    default: break;
    }
    pc.memory[cell_address(cursor_row(pc), cursor_column(pc))] = character;
    if (cursor_column(pc) + 1 < columns) {
        set_cursor(pc, cursor_row(pc), cursor_column(pc) + 1);
        return;
    }
    set_cursor(pc, cursor_row(pc), 0);
    line_feed(pc);
}

// Some BIOSes change SI, DI and BP while they scroll, one clears DS: this
// one keeps nothing that it need not. Every register that FUNCTION does not
// answer in comes back changed, the segments DS and ES too; CS, SS, SP and
// the flags, which the return from the interrupt restores, are kept.
void clobber_all_but_answers(x86emu_t* emu, unsigned function) {
    auto& r = emu->x86;
    constexpr u16 changed = 0xDEAD;
    if (function == 0x0F) {
        r.R_BL = static_cast<u8>(changed);
    } else {
        r.R_AX = changed;
        r.R_BX = changed;
    }
    if (function != 0x03) {
        r.R_CX = changed;
        r.R_DX = changed;
    }
    r.R_SI = r.R_DI = r.R_BP = changed;
    x86emu_set_seg_register(emu, r.R_DS_SEL, changed);
    x86emu_set_seg_register(emu, r.R_ES_SEL, changed);
}

// Function 09h: COUNT copies of the character and attribute from the cursor
// on, to the end of the screen at most; the cursor stays.
void write_at_cursor(Pc& pc, unsigned char character, unsigned char attribute, unsigned count) {
    for (unsigned address = cell_address(cursor_row(pc), cursor_column(pc));
         count > 0 && address < screen_memory + screen_bytes; --count, address += 2) {
        pc.memory[address] = character;
        pc.memory[address + 1] = attribute;
    }
}

void video_bios(x86emu_t* emu, Pc& pc) {
    auto& r = emu->x86;
    const unsigned function = r.R_AH;
    const bool names_a_page = function == 0x02 || function == 0x03 || function == 0x09 || function == 0x0E;
    if (names_a_page && r.R_BH != pc.memory[bios_active_page]) {
        fail(emu, pc, End::fault, "INT 10h function %02Xh on page %u, not the active page", function, r.R_BH);
        return;
    }
    switch (function) {
    case 0x02:
        if (r.R_DH >= rows || r.R_DL >= columns) {
            fail(emu, pc, End::fault, "INT 10h function 02h to row %u column %u", r.R_DH, r.R_DL);
            return;
        }
        set_cursor(pc, r.R_DH, r.R_DL);
        break;
    case 0x03:
        r.R_DH = static_cast<u8>(cursor_row(pc));
        r.R_DL = static_cast<u8>(cursor_column(pc));
        r.R_CX = static_cast<u16>(word_at(pc, bios_cursor_shape));
        break;
    case 0x09: write_at_cursor(pc, r.R_AL, r.R_BL, r.R_CX); break;
    case 0x0E: teletype(pc, r.R_AL); break;
    case 0x0F:
        r.R_AL = pc.memory[bios_video_mode];
        r.R_AH = pc.memory[bios_columns];
        r.R_BH = pc.memory[bios_active_page];
        break;
    default: fail(emu, pc, End::fault, "INT 10h function %02Xh", function); return;
    }
    clobber_all_but_answers(emu, function);
}

// DOS.

void end_program(x86emu_t* emu, Pc& pc, End end, unsigned exit_code) {
    pc.end = end;
    pc.exit_code = exit_code;
    x86emu_stop(emu);
}

void set_carry(x86emu_t* emu, bool failed) {
    if (failed)
        emu->x86.R_FLG |= carry_flag;
    else
        emu->x86.R_FLG &= ~carry_flag;
}

// Function 09h: the text at DS:DX up to a '$'.
void write_string(x86emu_t* emu, Pc& pc) {
    const unsigned segment = emu->x86.R_DS;
    for (unsigned offset = emu->x86.R_DX, count = 0; count < 0x10000; ++offset, ++count) {
        const unsigned char byte = pc.memory[linear(segment, offset & 0xFFFF)];
        if (byte == '$') return;
        pc.standard_output += static_cast<char>(byte);
    }
    fail(emu, pc, End::fault, "INT 21h function 09h: no '$' in the segment");
}

// Function 4Ah: the block can shrink, and grow up to the largest size; a
// larger request fails and tells the largest size. The PSP's word 02h keeps
// the end that the block had when the program was loaded, as DOS leaves it.
void resize_block(x86emu_t* emu, Pc& pc) {
    auto& r = emu->x86;
    if (r.R_ES != psp_segment) {
        set_carry(emu, true);
        r.R_AX = 9;  // not a memory block
        return;
    }
    if (r.R_BX > pc.largest_block) {
        set_carry(emu, true);
        r.R_AX = 8;  // not enough memory
        r.R_BX = static_cast<u16>(pc.largest_block);
        return;
    }
    set_carry(emu, false);
    pc.block_end = pc.block_start + r.R_BX * 16u;
}

void dos(x86emu_t* emu, Pc& pc) {
    auto& r = emu->x86;
    const unsigned function = r.R_AH;
    // DOS 1 has neither 4Ah nor 4Ch: it returns with AL = 0.
    if (pc.dos_major < 2 && (function == 0x4A || function == 0x4C)) {
        r.R_AL = 0;
        return;
    }
    switch (function) {
    case 0x00: end_program(emu, pc, End::function_00, 0); return;
    case 0x09: write_string(emu, pc); return;
    case 0x30:
        r.R_AL = static_cast<u8>(pc.dos_major);
        r.R_AH = static_cast<u8>(pc.dos_minor);
        r.R_BX = 0;
        r.R_CX = 0;
        return;
    case 0x4A: resize_block(emu, pc); return;
    case 0x4C: end_program(emu, pc, End::function_4c, r.R_AL); return;
    default: fail(emu, pc, End::fault, "INT 21h function %02Xh", function);
    }
}

int interrupt(x86emu_t* emu, u8 number, unsigned type) {
    Pc& pc = pc_of(emu);
    // A processor exception (a divide error, say) comes as a fault or as a
    // restarting interrupt; an INT instruction as neither.
    if ((type & 0xFF) != INTR_TYPE_SOFT || (type & INTR_MODE_RESTART)) {
        fail(emu, pc, End::fault, "processor exception %u", number);
        return 1;
    }
    // An INT pushes FLAGS, CS and IP, 6 bytes below SS:SP, before DOS or
    // the BIOS runs.
    if (!stack_room_below(emu, pc, 6, "INT")) return 1;
    // DOS and the BIOS are called with interrupts on: a program that leaves
    // them off stops the clock and the keyboard for the rest of its run.
    if (!(emu->x86.R_FLG & interrupt_flag)) ++pc.calls_with_interrupts_off;
    switch (number) {
    case 0x10: video_bios(emu, pc); break;
    case 0x20: end_program(emu, pc, End::int_20, 0); break;
    case 0x21: dos(emu, pc); break;
    default: fail(emu, pc, End::fault, "INT %02Xh", number);
    }
    return 1;
}

// The machine as DOS leaves it for a .COM program.

void set_up_screen(Pc& pc, const Options& options) {
    pc.memory[bios_video_mode] = 3;
    pc.memory[bios_columns] = columns;
    pc.memory[bios_last_row] = rows - 1;
    put_word(pc, bios_cursor_shape, 0x0607);
    for (unsigned i = 0; i < columns * rows; ++i) {
        pc.memory[screen_memory + 2 * i] = ' ';
        pc.memory[screen_memory + 2 * i + 1] = blank_attribute;
    }
    for (const ScreenRow& row : options.screen_rows)
        for (unsigned column = 0; column < columns; ++column) {
            pc.memory[cell_address(row.row, column)] =
                column < row.text.size() ? static_cast<unsigned char>(row.text[column]) : ' ';
            pc.memory[cell_address(row.row, column) + 1] = row.attribute;
        }
    set_cursor(pc, options.cursor_row, options.cursor_column);
}

// The Program Segment Prefix: INT 20h at 0, the segment past the block at
// 02h, the tail at 80h and 81h with a CR after it where there is room. The
// rest of the tail area holds digits, so that a program that reads beyond
// the length is seen.
void build_psp(Pc& pc, const Options& options) {
    unsigned char* psp = &pc.memory[pc.block_start];
    psp[0] = 0xCD;
    psp[1] = 0x20;
    put_word(pc, pc.block_start + 2, psp_segment + options.paragraphs);
    psp[0x80] = static_cast<unsigned char>(options.tail_length < 0 ? options.tail.size()
                                                                   : options.tail_length);
    std::memset(psp + tail_area, '7', longest_tail);
    std::memcpy(psp + tail_area, options.tail.data(), options.tail.size());
    if (options.tail.size() < longest_tail) psp[tail_area + options.tail.size()] = '\r';
}

// DOS does not clear the memory it gives, nor the memory a block can grow
// into: neither does this loader.
bool load(Pc& pc, const Options& options, const std::string& image) {
    pc.block_end = pc.block_start + options.paragraphs * 16;
    pc.largest_block = options.largest;
    if (image_offset + image.size() > options.paragraphs * 16) return false;
    std::memset(&pc.memory[pc.block_start], 0xF6, options.largest * 16);
    build_psp(pc, options);
    std::memcpy(&pc.memory[pc.block_start + image_offset], image.data(), image.size());
    return true;
}

// CS = DS = ES = SS = the PSP, IP = 100h; SP at the top of the block, or of
// the segment when the block is 64 KiB or more or when asked for, with a 0
// pushed so that a RET reaches the INT 20h at offset 0. That 0 is the
// loader's write, outside a smaller block when SP is at the segment's top.
void start_registers(x86emu_t* emu, Pc& pc, const Options& options) {
    for (sel_t* segment : {emu->x86.R_CS_SEL, emu->x86.R_DS_SEL, emu->x86.R_ES_SEL, emu->x86.R_SS_SEL})
        x86emu_set_seg_register(emu, segment, psp_segment);
    const bool segment_top = options.stack_at_segment_top || options.paragraphs >= 0x1000;
    const unsigned top = segment_top ? 0x10000 : options.paragraphs * 16;
    emu->x86.R_ESP = top - 2;
    put_word(pc, linear(psp_segment, top - 2), 0);
    emu->x86.R_EIP = image_offset;
    emu->x86.R_EFLG = 0x0202;  // interrupts enabled
}

// Report.

std::string escaped(std::string_view bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        }
    }
    return out;
}

std::string row_text(const Pc& pc, unsigned row) {
    std::string text;
    for (unsigned column = 0; column < columns; ++column)
        text += static_cast<char>(pc.memory[cell_address(row, column)]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The attributes of a row as runs: "07*23 1F*57".
std::string row_attributes(const Pc& pc, unsigned row) {
    std::string out;
    for (unsigned column = 0; column < columns;) {
        const unsigned char attribute = pc.memory[cell_address(row, column) + 1];
        unsigned length = 0;
        while (column < columns && pc.memory[cell_address(row, column) + 1] == attribute) ++column, ++length;
        char run[16];
        std::snprintf(run, sizeof run, "%s%02X*%u", out.empty() ? "" : " ", attribute, length);
        out += run;
    }
    return out;
}

void print_report(const Pc& pc, const std::array<unsigned char, screen_bytes>& screen_before) {
    std::printf("end %s\n", end_name(pc.end));
    if (!pc.fault.empty()) std::printf("fault %s\n", pc.fault.c_str());
    std::printf("exit %u\n", pc.exit_code);
    std::printf("cell %u %u\n", pc.memory[value_cell], pc.memory[value_cell + 1]);
    std::printf("output %s\n", escaped(pc.standard_output).c_str());
    for (unsigned row = 0; row < rows; ++row) {
        if (std::memcmp(&pc.memory[cell_address(row, 0)], &screen_before[row * columns * 2], columns * 2) == 0)
            continue;
        std::printf("row %u %s\n", row, escaped(row_text(pc, row)).c_str());
        std::printf("attributes %u %s\n", row, row_attributes(pc, row).c_str());
    }
    std::printf("cursor %u %u\n", cursor_row(pc), cursor_column(pc));
    std::printf("instructions %lu\n", pc.steps);
    std::printf("calls-with-interrupts-off %u\n", pc.calls_with_interrupts_off);
}

// Options.

[[noreturn]] void usage() {
    std::fputs(
        "usage: pc8086 [--dos MAJOR.MINOR] [--paragraphs N] [--largest N] [--interrupt-stack BYTES]\n"
        "              [--stack-at-segment-top] [--tail TEXT | --tail-file FILE] [--tail-length N] [--cell N]\n"
        "              [--cursor ROW,COLUMN] [--row ROW,ATTRIBUTE,TEXT]... [--steps N] PROGRAM.COM\n",
        stderr);
    std::exit(2);
}

[[noreturn]] void die(const char* what, const char* why) {
    std::fprintf(stderr, "pc8086: %s: %s\n", what, why);
    std::exit(2);
}

unsigned long number(std::string_view text, unsigned long largest, int base = 10) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > largest)
        die(std::string(text).c_str(), "not a number in range");
    return value;
}

// Splits "a,b,rest" at its first COUNT - 1 SEPARATORs.
std::vector<std::string_view> fields(std::string_view text, unsigned count, char separator = ',') {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const auto end = text.find(separator);
        if (end == std::string_view::npos) die(std::string(text).c_str(), "too few fields");
        out.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    out.push_back(text);
    return out;
}

std::string file_contents(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) die(path, std::strerror(errno));
    std::string contents;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) contents.append(buffer, got);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) die(path, "read failed");
    return contents;
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option.substr(0, 2) != "--") {
            if (options.program || i + 1 != argc) usage();
            options.program = argv[i];
            break;
        }
        if (option == "--stack-at-segment-top") {
            options.stack_at_segment_top = true;
            continue;
        }
        if (i + 1 == argc) usage();
        const std::string_view value = argv[++i];
        if (option == "--dos") {
            const auto version = fields(value, 2, '.');
            options.dos_major = number(version[0], 255);
            options.dos_minor = number(version[1], 99);
        } else if (option == "--paragraphs") {
            options.paragraphs = number(value, top_segment - psp_segment);
        } else if (option == "--largest") {
            options.largest = number(value, top_segment - psp_segment);
        } else if (option == "--interrupt-stack") {
            options.interrupt_stack = number(value, 0x10000);
        } else if (option == "--tail") {
            options.tail = value;
        } else if (option == "--tail-file") {
            options.tail = file_contents(argv[i]);
        } else if (option == "--tail-length") {
            options.tail_length = static_cast<int>(number(value, 255));
        } else if (option == "--cell") {
            options.cell = static_cast<unsigned char>(number(value, 255));
        } else if (option == "--cursor") {
            const auto place = fields(value, 2);
            options.cursor_row = number(place[0], rows - 1);
            options.cursor_column = number(place[1], columns - 1);
        } else if (option == "--row") {
            const auto row = fields(value, 3);
            options.screen_rows.push_back({static_cast<unsigned>(number(row[0], rows - 1)),
                                           static_cast<unsigned char>(number(row[1], 255, 16)),
                                           std::string(row[2].substr(0, columns))});
        } else if (option == "--steps") {
            options.steps = number(value, 1000000000);
        } else {
            usage();
        }
    }
    if (!options.program) usage();
    if (options.largest == 0) options.largest = options.paragraphs;
    if (options.largest < options.paragraphs) die("--largest", "smaller than the block");
    if (options.tail.size() > longest_tail) die("--tail", "longer than the 127 bytes from 81h to FFh");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::string image = file_contents(options.program);
    if (image.size() > 0x10000 - image_offset) die(options.program, "too large for a .COM program");

    static Pc pc;
    pc.dos_major = options.dos_major;
    pc.dos_minor = options.dos_minor;
    pc.step_limit = options.steps;
    pc.interrupt_stack = options.interrupt_stack;
    pc.memory[value_cell] = options.cell;
    pc.memory[value_cell + 1] = reset_flag_high;
    set_up_screen(pc, options);
    std::array<unsigned char, screen_bytes> screen_before;
    std::memcpy(screen_before.data(), &pc.memory[screen_memory], screen_bytes);

    if (load(pc, options, image)) {
        x86emu_t* emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
        emu->_private = &pc;
        x86emu_set_memio_handler(emu, memory_access);
        x86emu_set_code_handler(emu, before_instruction);
        x86emu_set_intr_handler(emu, interrupt);
        start_registers(emu, pc, options);
        x86emu_run(emu, 0);
        if (pc.end == End::none) fail(emu, pc, End::fault, "the processor stopped");
        x86emu_done(emu);
    } else {
        pc.end = End::exec_error;
    }
    print_report(pc, screen_before);
    const bool ended_by_the_program = pc.end == End::function_4c || pc.end == End::function_00 || pc.end == End::int_20;
    return ended_by_the_program ? 0 : 1;
}
