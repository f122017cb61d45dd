// The decimal digits of a number, for the names and messages that the
// POSIX services build.
#ifndef SETBYTE_PLATFORM_POSIX_DECIMAL_H
#define SETBYTE_PLATFORM_POSIX_DECIMAL_H

namespace platform::posix {

// The most that put_decimal writes, the NUL included: a buffer is sized by
// it, not by the type of what it holds, since the compiler sees only the
// digits that an unsigned long may have.
inline constexpr unsigned decimal_size = 3 * sizeof(unsigned long) + 1;

// Writes the decimal digits of `number` at `end`, then a NUL; returns where
// the NUL is.
inline char* put_decimal(char* end, unsigned long number) {
    char digits[3 * sizeof number];
    unsigned count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count != 0) *end++ = digits[--count];
    *end = '\0';
    return end;
}

}  // namespace platform::posix

#endif
