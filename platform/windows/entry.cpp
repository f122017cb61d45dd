// Process start and end on Windows, and the command tail: the raw command
// line after the program name, as the user typed it.
#include <windows.h>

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

bool platform::next_tail_byte(unsigned char& byte) {
    const wchar_t character = *next_character;
    if (character == L'\0') return false;
    ++next_character;
    byte = character < 0x80 ? static_cast<unsigned char>(character) : outside_ascii;
    return true;
}

int main() {
    next_character = after_program_name(GetCommandLineW());
    ExitProcess(platform::program_main());
}
