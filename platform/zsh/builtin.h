// A program run as a zsh builtin, inside the shell's own process.
#ifndef SETBYTE_PLATFORM_ZSH_BUILTIN_H
#define SETBYTE_PLATFORM_ZSH_BUILTIN_H

#include "zsh_api.h"

namespace zsh {

// Runs the program once with `words` (the words after the builtin's name,
// as zsh hands them to a builtin) as its command tail, and returns the exit
// status that the program would have ended with. The words are decoded in
// place; the shell is otherwise left as it was found.
int run_program(char** words);

}  // namespace zsh

// The builtins' handlers, each the one global symbol of its program's
// object (CMakeLists.txt).
extern "C" {
int setbyte_handler(char* name, char** words, Options options, int function);
int getbyte_handler(char* name, char** words, Options options, int function);
}

#endif
