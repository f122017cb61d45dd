// A program run as a shell builtin, inside the shell's own process.
#ifndef SETBYTE_PLATFORM_POSIX_SHELL_BUILTIN_H
#define SETBYTE_PLATFORM_POSIX_SHELL_BUILTIN_H

#include "cell_setting.h"
#include "word_tail.h"

namespace platform::posix {

// Runs the program once with the words as its command tail and the cell
// that `setting` names, and returns the exit status that the program would
// have ended with. A write to a broken pipe or past the file size limit
// fails the run instead of ending the shell; the shell's signal
// dispositions are as they were when it returns.
unsigned char run_as_builtin(NextWord next_word, CellSetting setting);
unsigned char run_as_builtin(char* const* words, CellSetting setting);

}  // namespace platform::posix

#endif
