// getbyte as a zsh builtin.
#include "builtin.h"

int getbyte_handler(char*, char** words, Options, int) { return zsh::run_program(words); }
