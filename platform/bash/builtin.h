// A program run as a bash builtin, inside the shell's own process.
#ifndef SETBYTE_PLATFORM_BASH_BUILTIN_H
#define SETBYTE_PLATFORM_BASH_BUILTIN_H

#include "bash_api.h"

namespace bash {

// Runs the program once with `words` (the words after the builtin's name)
// as its command tail, and returns the exit status that the program would
// have ended with. The shell is left as it was found.
int run_program(WORD_LIST* words);

}  // namespace bash

#endif
