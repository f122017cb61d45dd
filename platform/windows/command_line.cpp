// The command tail on Windows, taken from the command line as it is, after
// the program name.
#include "command_line.h"

#include "platform.h"

namespace {

const wchar_t* next_character;

// Skips the program name the way the C run-time delimits it: up to the
// first blank or tab outside double quotes.
const wchar_t* after_program_name(const wchar_t* line) {
    bool quoted = false;
    for (; *line != L'\0'; ++line) {
        if (*line == L'"')
            quoted = !quoted;
        else if (!quoted && (*line == L' ' || *line == L'\t'))
            break;
    }
    return line;
}

// Characters outside ASCII are none of the bytes the digit scan looks for.
constexpr unsigned char outside_ascii = '?';

}  // namespace

void platform::windows::start_command_tail(const wchar_t* line) {
    next_character = after_program_name(line);
}

bool platform::next_tail_byte(unsigned char& byte) {
    const wchar_t character = *next_character;
    if (character == L'\0') return false;
    ++next_character;
    byte = character < 0x80 ? static_cast<unsigned char>(character) : outside_ascii;
    return true;
}
