#include "decimal_conversion.h"

#include <stdint.h>

namespace setter {

namespace {
constexpr int32_t largest_value = 32767;
}

// Exact integer accumulation: leading zeros add nothing, and the loop stops
// as soon as the partial value is too large, so it can neither wrap around
// nor need more than 32 bits, whatever the length of the string.
Conversion convert_decimal(const DigitString& digits) {
    int32_t value = 0;
    for (unsigned i = 0; i < digits.length; ++i) {
        value = value * 10 + (digits.digits[i] - '0');
        if (value > largest_value) return Conversion{0, overflow_error};
    }
    return Conversion{static_cast<short>(value), 0};
}

}  // namespace setter
