// Turns a digit string into a signed 16-bit number, never wrapping around.
#ifndef SETBYTE_SETTER_DECIMAL_CONVERSION_H
#define SETBYTE_SETTER_DECIMAL_CONVERSION_H

#include "digit_string.h"

namespace setter {

// The run-time error number of a value that does not fit in 16 bits.
constexpr unsigned short overflow_error = 6;

// Either a value (error 0) or an error number (and no value).
struct Conversion {
    short value;
    unsigned short error;
};

// The value of `digits` when it is at most 32767, else overflow_error.
Conversion convert_decimal(const DigitString& digits);

}  // namespace setter

#endif
