/*
 * Reduces the command tail to its digits in two steps: one fills a NUL-padded buffer from the
 * platform's bytes, the other scans that buffer and so must run second.
 */
#include "command_tail.h"

#include "platform.h"

namespace setter {

namespace {

constexpr unsigned char nul = 0x00;
constexpr unsigned char blank = 0x20;

bool is_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

void read_command_tail(TailBuffer& buffer) {
    for (unsigned char& position : buffer.bytes) position = nul;

    // Only 20h is a blank here: a tab ends the leading blanks and stays.
    unsigned char byte;
    bool have_byte = platform::next_tail_byte(byte);
    while (have_byte && byte == blank) have_byte = platform::next_tail_byte(byte);

    for (unsigned length = 0; have_byte; have_byte = platform::next_tail_byte(byte)) {
        buffer.bytes[length++] = byte;
        // A full buffer has no closing NUL; collect_digits then stops at the buffer's end.
        if (length == tail_buffer_size) return;
    }
}

void collect_digits(const TailBuffer& buffer, DigitString& digits) {
    digits.length = 0;
    for (unsigned char byte : buffer.bytes) {
        if (byte == nul) return;
        // Needs no bound check, since max_digits covers the whole buffer; "1x2" gives "12".
        if (is_digit(byte)) digits.digits[digits.length++] = static_cast<char>(byte);
    }
}

}  // namespace setter
