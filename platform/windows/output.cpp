#include "output.h"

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

void write_ascii(HANDLE handle, const char* text) { write_ascii(handle, text, lstrlenA(text)); }

void write_wide(HANDLE handle, const wchar_t* text) {
    DWORD written;
    const int length = lstrlenW(text);
    if (is_console(handle)) {
        WriteConsoleW(handle, text, length, &written, nullptr);
        return;
    }
    // In pieces that never split a surrogate pair.
    constexpr int piece_length = 256;
    char utf8[piece_length * 3];
    for (int start = 0; start < length;) {
        int count = length - start < piece_length ? length - start : piece_length;
        if (count == piece_length && IS_HIGH_SURROGATE(text[start + count - 1])) --count;
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text + start, count, utf8, sizeof utf8,
                                              nullptr, nullptr);
        WriteFile(handle, utf8, bytes, &written, nullptr);
        start += count;
    }
}

}  // namespace windows_output
