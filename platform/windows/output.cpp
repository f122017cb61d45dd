#include "output.h"

#include "platform.h"
#include "refusal.h"

namespace windows_output {

bool is_console(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

void write_ascii(HANDLE handle, const char* text, DWORD length) {
    DWORD written;
    if (is_console(handle)) {
        WriteConsoleA(handle, text, length, &written, nullptr);
    } else {
        WriteFile(handle, text, length, &written, nullptr);
    }
}

}  // namespace windows_output

// A console is given the line as UTF-16, so that every character of a cell
// name shows; a file or pipe gets it as UTF-8. Either way in one write.
void platform::write_error_line(Text line) {
    const HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written;
    if (windows_output::is_console(error_output)) {
        static wchar_t wide[max_refusal_length + 2];
        int length = MultiByteToWideChar(CP_UTF8, 0, line.bytes, static_cast<int>(line.length),
                                         wide, max_refusal_length);
        wide[length++] = L'\r';
        wide[length++] = L'\n';
        WriteConsoleW(error_output, wide, static_cast<DWORD>(length), &written, nullptr);
        return;
    }
    char bytes[max_refusal_length + 2];
    unsigned length = 0;
    for (; length < line.length; ++length) bytes[length] = line.bytes[length];
    bytes[length++] = '\r';
    bytes[length++] = '\n';
    WriteFile(error_output, bytes, length, &written, nullptr);
}

// The system's message, without its line end and closing full stop.
platform::Text platform::system_error_words(unsigned long error, char (&buffer)[256]) {
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, buffer, sizeof buffer, nullptr);
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n' ||
                          buffer[length - 1] == '.' || buffer[length - 1] == ' '))
        --length;
    if (length == 0) return literal("cannot be used");
    return Text{buffer, length};
}
