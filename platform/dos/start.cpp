// Start-up code of the .COM programs. DOS loads the image at offset 100h of
// one segment, with CS, DS, ES and SS all set to it, and jumps to its first
// byte.
//
// DOS points SP at the top of the segment even when the memory block it
// gave is smaller (DOSBox does so), so the first thing done is to move the
// stack down to the top of the block: word 02h of the PSP is the segment
// just past it. Nothing is then written outside the block. The setter's
// start check finds out later whether the block holds the whole program;
// until then the stack needs little, less than the 256 bytes beyond the
// file that DOSBox gives at the least.
//
// The compiled code uses 386 instructions, so before anything else the
// processor is checked with 8086 instructions alone: an 8086 or 80186 keeps
// bits 12-15 of FLAGS set, an 80286 in real mode keeps them clear. On those
// the program says so and ends with exit code 0, through INT 20h, which every
// DOS version has. All the code from start to the message needs_386 is
// 8086 code; processor_checked is where the 386 code begins.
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
    xchg %ax, %sp
    pushf
    pop %ax
    and $0x0fff, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xf000, %ax
    cmp $0xf000, %ax
    je not_386
    pushf
    mov $0xf000, %ax
    push %ax
    popf
    pushf
    pop %ax
    popf
    test $0xf000, %ax
    jnz processor_checked
not_386:
    mov $needs_386, %dx
    mov $0x09, %ah
    int $0x21
    int $0x20
needs_386:
    .ascii "Requires a 386 or later\r\n$"

processor_checked:
    # What g++ counts on: DF clear, and a 32-bit stack pointer.
    cld
    movzwl %sp, %esp
    calll run_program  # no return

    .code16gcc
    .previous
)");
