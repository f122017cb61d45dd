/* A test tool, a .COM program: one segment, the image loaded at offset
   100h after the Program Segment Prefix, and the stack at the top of the
   memory block, above the image. The zero-filled data is part of the
   image: the tools have a few bytes of it, fewer than the code that would
   clear it. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(start)

program_segment_prefix = 0;
stack_size = 1024;

SECTIONS
{
    . = 0x100;
    /* One output section, so that the zero-filled data is written into
       the file rather than left for a loader that does not clear it. */
    .image : {
        KEEP(*(.text.start))
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
        *(.bss .bss.*) *(COMMON)
    }
    /* No constructors run: the tools must not need any. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    /* The image and room for the stack. */
    . = ALIGN(16) + stack_size;
    program_end = .;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "a .COM program here runs no constructors")
ASSERT(program_end <= 0xFFF0, "the program does not fit in one segment")
