// Start-up code of the .COM programs. DOS loads the image at offset 100h of
// one segment, with CS, DS, ES and SS all set to it, and jumps to its first
// byte.
//
// The compiled code uses 386 instructions, so before anything else the
// processor is checked with 8086 instructions alone: an 8086 or 80186 keeps
// bits 12-15 of FLAGS set, an 80286 in real mode keeps them clear. On those
// the program says so and ends with exit code 0, through INT 20h, which every
// DOS version has.
asm(R"(
    .section .text.start, "ax"
    .code16
    .globl start
start:
    pushf
    pop %ax
    and $0x0fff, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xf000, %ax
    cmp $0xf000, %ax
    je .Lnot_386
    pushf
    mov $0xf000, %ax
    push %ax
    popf
    pushf
    pop %ax
    popf
    test $0xf000, %ax
    jnz .Lrun
.Lnot_386:
    mov $.Lneeds_386, %dx
    mov $0x09, %ah
    int $0x21
    int $0x20
.Lneeds_386:
    .ascii "Requires a 386 or later\r\n$"

.Lrun:
    # What g++ counts on: DF clear, and a 32-bit stack pointer.
    cld
    movl $__stack_top, %esp
    calll run_program  # no return

    .code16gcc
    .previous
)");
