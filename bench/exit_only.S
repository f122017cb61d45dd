// The floor: a static program that does nothing but end, through the exit
// system call, with no C library around it.
        .globl  _start
_start:
        mov     $60, %eax       // exit
        xor     %edi, %edi      // status 0
        syscall

        .section .note.GNU-stack, "", @progbits
