// Where a POSIX cell's location is configured. The programs read it from
// the environment; a shell builtin reads the shell's own variable.
#ifndef SETBYTE_PLATFORM_POSIX_CELL_SETTING_H
#define SETBYTE_PLATFORM_POSIX_CELL_SETTING_H

namespace posix {

// The value of SETBYTE_CELL, or nullptr when it is not set.
const char* cell_setting();

}  // namespace posix

#endif
