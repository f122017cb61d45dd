// Start-up code and command tail of the DOS test tools. DOS loads the image
// at offset 100h of one segment, with CS, DS, ES and SS all set to it, and
// jumps to its first byte.
//
// DOS points SP at the top of the segment even when the memory block it
// gave is smaller (DOSBox does so), so the stack is first moved down to the
// top of the block: word 02h of the PSP is the segment just past it.
//
// The compiled code uses 386 instructions: the tools run only under DOSBox,
// which emulates a 386.
#include "real_mode.h"
#include "tool.h"

asm(R"(
    .section .text.start, "ax"
    .code16
    .globl start
start:
    mov 2, %ax
    mov %cs, %bx
    sub %bx, %ax
    cmp $0x1000, %ax
    jb 1f
    xor %ax, %ax            # 64 KiB or more: the stack starts at the top
1:  mov $4, %cl
    shl %cl, %ax
    mov %ax, %sp
    # What g++ counts on: DF clear, and a 32-bit stack pointer.
    cld
    movzwl %sp, %esp
    calll run_tool  # no return

    .code16gcc
    .previous
)");

// Offset 0 of the program's segment, set by the linker: g++ refuses to read
// through a pointer that it can see is null.
extern "C" const unsigned char program_segment_prefix[256];

namespace {

constexpr unsigned tail_length_offset = 0x80;
constexpr unsigned tail_text_offset = 0x81;
constexpr unsigned char longest_tail = 127;  // the tail area ends at FFh

unsigned char tail_bytes_read;

}  // namespace

bool tool::next_tail_byte(unsigned char& byte) {
    unsigned char length = program_segment_prefix[tail_length_offset];
    if (length > longest_tail) length = longest_tail;
    if (tail_bytes_read == length) return false;
    byte = program_segment_prefix[tail_text_offset + tail_bytes_read++];
    return true;
}

// Called by the start-up code: runs the tool and ends the process.
extern "C" [[noreturn]] void run_tool() {
    real_mode::dos(static_cast<unsigned short>(0x4C00 | tool::run()));
    __builtin_unreachable();
}
