// Short readable names for test parameters: escapes the bytes that are not
// printable and shortens long strings.
#ifndef SETBYTE_TESTS_DESCRIBE_H
#define SETBYTE_TESTS_DESCRIBE_H

#include <cstdio>
#include <string>

inline std::string describe(const std::string& bytes) {
    if (bytes.size() > 24) {
        return std::to_string(bytes.size()) + " bytes " + describe(bytes.substr(0, 6)) + "..." +
               describe(bytes.substr(bytes.size() - 6));
    }
    std::string text = "\"";
    for (unsigned char byte : bytes) {
        if (byte >= 0x21 && byte < 0x7f) {
            text += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text + "\"";
}

#endif
