// Operating-system services shared by setbyte and getbyte.
//
// The programs themselves are portable: they reach the command tail, the
// value cell and the screen only through these functions, and end by
// returning their exit status from program_main. Linux and Windows each
// implement them (platform/posix/, platform/windows/), chosen by the build.
// The DOS programs are the same programs in 8086 assembly, which never see
// this header: their services are platform/dos/services.inc.
#ifndef SETBYTE_PLATFORM_PLATFORM_H
#define SETBYTE_PLATFORM_PLATFORM_H

#include "cell_status.h"
#include "text.h"

namespace platform {

// The only three names that the platform takes from the program (two
// constants and its body), and so the only ones chosen by which program is
// linked; whatever else differs between a program and a shell builtin is
// passed at run time.

// Defined by each program: its name, as it appears in the platform's own
// messages (a refused value cell, for instance).
extern const char program_name[];

// Defined by each program: the exit status with which it fails, when its
// cell is refused or when it refuses to run at all.
extern const unsigned char failure_status;

// Defined by each program: its body, run once by the platform's start-up
// code when the services below are ready to use. Returns the exit status,
// which the platform turns into the end of the process, or of the shell
// builtin that runs the program.
unsigned char program_main();

// Hands out the command tail, the text that follows the program name, one
// byte at a time and unchanged. Returns false once the tail is used up.
bool next_tail_byte(unsigned char& byte);

// Writes `value` into the value cell. When the cell is refused it is left
// unchanged, and the user has been told why on one line of standard error.
CellStatus store_cell(unsigned char value);

// Reads the value cell into `value` without changing it. A cell that was
// never written is missing or reads as whatever the platform keeps there
// at first. When the cell is refused the user has been told why.
CellStatus read_cell(unsigned char& value);

// Shows a run-time error report on the user's screen, on a row of its own
// starting at the first column, in the report colours. Standard output is
// never used for it, so redirecting the output does not capture it.
void show_error_report(Text report);

}  // namespace platform

#endif
