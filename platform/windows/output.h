// Writing text to a standard handle, whether it is a console or a file.
#ifndef SETBYTE_PLATFORM_WINDOWS_OUTPUT_H
#define SETBYTE_PLATFORM_WINDOWS_OUTPUT_H

#include <windows.h>

namespace windows_output {

bool is_console(HANDLE handle);

// Writes ASCII text unchanged.
void write_ascii(HANDLE handle, const char* text, DWORD length);

}  // namespace windows_output

#endif
