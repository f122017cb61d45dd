// Real-mode helpers of the DOS code: bytes of other segments, and the calls
// into DOS and the BIOS.
//
// The compiled code runs with DS = ES = SS and counts on ES staying so; it
// never uses FS, which the far-byte helpers load freely. g++ has no far
// pointers, so the bytes of another segment are reached through FS here.
//
// What the interrupt calls clobber, stated once:
//   INT 21h (DOS): the flags, and the registers a function answers in; the
//     calls used here keep every other register, BP and the segments too.
//   INT 10h (video BIOS): the flags and AX, BX, CX, DX as the function
//     leaves them; some BIOSes change BP while scrolling and others SI or
//     DI, so BP is kept around the call and SI and DI are given up.
#ifndef SETBYTE_TESTS_DOS_TOOLS_REAL_MODE_H
#define SETBYTE_TESTS_DOS_TOOLS_REAL_MODE_H

namespace real_mode {

// The byte at OFFSET of the current segment, as an operand that the far
// accesses put FS in front of: a constant offset then takes no register.
inline const volatile unsigned char& at_offset(unsigned short offset) {
    return *reinterpret_cast<const volatile unsigned char*>(offset);
}

inline unsigned char far_byte(unsigned short segment, unsigned short offset) {
    unsigned char byte;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:%2, %b0"
                 : "=q"(byte)
                 : "r"(segment), "m"(at_offset(offset))
                 : "memory");
    return byte;
}

inline void set_far_byte(unsigned short segment, unsigned short offset, unsigned char byte) {
    asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:%1"
                 :
                 : "r"(segment), "m"(at_offset(offset)), "q"(byte)
                 : "memory");
}

// The registers that a call takes and answers in.
struct Registers {
    unsigned short ax;
    unsigned short bx = 0;
    unsigned short cx = 0;
    unsigned short dx = 0;
};

// A DOS function that answers in AX at most (or does not return).
inline unsigned short dos(unsigned short ax) {
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return ax;
}

// A DOS function that takes a buffer in DX and answers in AX at most.
inline unsigned short dos(unsigned short ax, const void* dx) {
    asm volatile("int $0x21" : "+a"(ax) : "d"(dx) : "cc", "memory");
    return ax;
}

// Function 30h, the DOS version: major in AL, minor in AH. It also answers
// in BX and CX.
inline unsigned short dos_version() {
    unsigned short ax = 0x3000;
    asm volatile("int $0x21" : "+a"(ax) : : "bx", "cx", "cc");
    return ax;
}

// A DOS function of AX and BX that answers in them, such as the memory
// block calls. Returns the carry flag: set when the function failed, AX
// then holding the error code.
inline bool dos(unsigned short& ax, unsigned short& bx) {
    bool carry;
    asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax), "+b"(bx) : : "memory");
    return carry;
}

// Any DOS function of these registers. Returns the carry flag: set when
// the function failed, AX then holding the error code.
inline bool dos(Registers& r) {
    bool carry;
    asm volatile("int $0x21"
                 : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "memory");
    return carry;
}

// A video BIOS function of AX, BX and CX; returns BX as the BIOS left it.
inline unsigned short video_bios(unsigned short ax, unsigned short bx, unsigned short cx = 0) {
    asm volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx)
                 :
                 : "dx", "si", "di", "cc", "memory");
    return bx;
}

// Any video BIOS function of these registers, for the answers in CX and DX.
inline void video_bios(Registers& r) {
    asm volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "si", "di", "cc", "memory");
}

}  // namespace real_mode

#endif
