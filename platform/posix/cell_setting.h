// Where a POSIX cell's location is configured. The programs read it from
// the environment; a shell builtin reads the shell's own variable. Each
// says which at run time, as it says where its words come from.
#ifndef SETBYTE_PLATFORM_POSIX_CELL_SETTING_H
#define SETBYTE_PLATFORM_POSIX_CELL_SETTING_H

namespace platform::posix {

// Gives the value of SETBYTE_CELL, or nullptr when it is not set. A type of
// its own rather than a bare function pointer, which a source of words is
// too: one cannot be passed where the other is meant.
struct CellSetting {
    const char* (*value)();
};

// Makes every later store and read take the cell's location from `source`.
void read_cell_setting_from(CellSetting source);

}  // namespace platform::posix

#endif
