// A counted byte string that refers to bytes owned by someone else.
#ifndef SETBYTE_PLATFORM_TEXT_H
#define SETBYTE_PLATFORM_TEXT_H

namespace platform {

struct Text {
    const char* bytes;
    unsigned length;
};

// The text of a string literal, without its terminating NUL.
template <unsigned Size>
constexpr Text literal(const char (&bytes)[Size]) {
    return Text{bytes, Size - 1};
}

}  // namespace platform

#endif
