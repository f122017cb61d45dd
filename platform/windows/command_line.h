// The command tail on Windows: the raw command line after the program name,
// as the user typed it. Plain C++, so that it is tested on any host.
#ifndef SETBYTE_PLATFORM_WINDOWS_COMMAND_LINE_H
#define SETBYTE_PLATFORM_WINDOWS_COMMAND_LINE_H

namespace platform::windows {

// Starts the tail over `line`, the whole command line (GetCommandLineW's),
// which ends with a NUL: the tail is what follows the program name.
void start_command_tail(const wchar_t* line);

}  // namespace platform::windows

#endif
