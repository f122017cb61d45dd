// Writing text to a standard handle, whether it is a console or a file.
#ifndef SETBYTE_PLATFORM_WINDOWS_OUTPUT_H
#define SETBYTE_PLATFORM_WINDOWS_OUTPUT_H

#include <windows.h>

namespace windows_output {

bool is_console(HANDLE handle);

// Writes ASCII text unchanged.
void write_ascii(HANDLE handle, const char* text, DWORD length);
void write_ascii(HANDLE handle, const char* text);

// Writes text that may hold any character: through the console when the
// handle is one, else as UTF-8.
void write_wide(HANDLE handle, const wchar_t* text);

}  // namespace windows_output

#endif
