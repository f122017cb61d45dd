// Operating-system services shared by setbyte and getbyte.
//
// The programs themselves are portable: they reach the command tail, the
// value cell, the screen and the process exit only through these functions.
// Each target supplies one implementation of them (platform/posix/ for
// Linux and other POSIX systems).
#ifndef SETBYTE_PLATFORM_PLATFORM_H
#define SETBYTE_PLATFORM_PLATFORM_H

#include "text.h"

namespace platform {

// Defined by each program: its name, as it appears in the platform's own
// messages (a refused value cell, for instance).
extern const char program_name[];

// Defined by each program: its body. The platform's start-up code calls it
// once the services below are ready to use; it never returns.
[[noreturn]] void program_main();

// Hands out the command tail, the text that follows the program name, one
// byte at a time and unchanged. Returns false once the tail is used up.
bool next_tail_byte(unsigned char& byte);

// Writes `value` into the value cell. Returns false when the cell was
// refused or could not be written; the platform has then already told the
// user why, and the cell is unchanged.
bool store_cell(unsigned char value);

// Reads the value cell into `value` without changing it. A cell that was
// never written reads as whatever the platform keeps there at first.
// Returns false, after telling the user why, when the cell was refused or
// could not be read.
bool read_cell(unsigned char& value);

// Whether the operating system is recent enough for the programs, and
// whether the program got all the memory it needs.
bool system_is_new_enough();
bool memory_suffices();

// Writes a start-up message to the standard output, with no line end.
void write_standard_output(Text message);

// Shows a run-time error report on the user's screen, on a row of its own
// starting at the first column, in the report colours. Standard output is
// never used for it, so redirecting the output does not capture it.
void show_error_report(Text report);

// Ends the process with an exit status of 0 through the oldest means the
// system has, for use when the version check itself has failed.
[[noreturn]] void exit_on_any_version();

// Ends the process and hands `status` to its parent.
[[noreturn]] void exit_process(unsigned char status);

}  // namespace platform

#endif
