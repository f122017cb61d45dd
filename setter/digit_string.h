// The decimal digits that setbyte collects from its command tail.
#ifndef SETBYTE_SETTER_DIGIT_STRING_H
#define SETBYTE_SETTER_DIGIT_STRING_H

namespace setter {

// Every position of the tail buffer can hold a digit, so that is the most
// digits a command tail can give.
constexpr unsigned max_digits = 128;

// A counted string of the characters 0 to 9, in the order they were found.
struct DigitString {
    unsigned length = 0;
    char digits[max_digits];
};

}  // namespace setter

#endif
