// The name of the variable, in the environment or the shell, through which
// a user names a cell of their own.
#ifndef SETBYTE_PLATFORM_CELL_SETTING_NAME_H
#define SETBYTE_PLATFORM_CELL_SETTING_NAME_H

namespace platform {

constexpr char cell_setting_name[] = "SETBYTE_CELL";

}  // namespace platform

#endif
