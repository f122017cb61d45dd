// Collects the decimal digits of setbyte's command tail.
#ifndef SETBYTE_SETTER_COMMAND_TAIL_H
#define SETBYTE_SETTER_COMMAND_TAIL_H

#include "digit_string.h"

namespace setter {

constexpr unsigned tail_buffer_size = 128;
static_assert(max_digits >= tail_buffer_size, "every byte of the tail buffer may be a digit");

// The command tail as the digit scan sees it: NUL wherever no text stands.
struct TailBuffer {
    unsigned char bytes[tail_buffer_size];
};

// Reads the command tail from the platform, drops its leading blanks and
// copies the first 128 bytes of the rest into the buffer; later bytes are
// never read.
void read_command_tail(TailBuffer& buffer);

// The digits of the buffer before its first NUL, in order; every other byte
// is passed over.
void collect_digits(const TailBuffer& buffer, DigitString& digits);

}  // namespace setter

#endif
