; getbyte: ends with the value cell's byte as its exit code. Its command
; tail is not looked at.
        cpu 8086
        org 100h

%include "SERVICES.INC"

        section .text

start:
        ; The stack in the PSP's command-tail area, which getbyte never
        ; reads: inside the memory block whatever its size, with the PSP's
        ; 256 bytes below it (the room that setbyte keeps too), and over
        ; nothing of the program. DOS points SP at the top of the segment,
        ; which can lie past a small block.
        mov sp, 100h
        read_value_cell
        exit_with_code
        ; DOS 1 has no function 4Ch and returns from it: end through the
        ; oldest call instead, with exit code 0. Like function 00h, it takes
        ; CS as the PSP's segment, as a .COM program's is.
        int 20h
