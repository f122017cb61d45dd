// The platform services that differ when a program runs as a zsh builtin:
// the command tail comes from the builtin's words, the cell's location from
// a shell parameter, and the program's end is the builtin's return.
#include "builtin.h"

#include "cell_setting_name.h"
#include "shell_builtin.h"

namespace {

// The shell's parameter, exported or not, including an assignment written
// before the builtin's name. zsh keeps it metafied (a NUL, or a byte that
// zsh uses itself, written as two bytes), so it is decoded in a copy on
// zsh's heap, which zsh frees after the command.
const char* shell_setting() {
    char* setting = getsparam(const_cast<char*>(platform::cell_setting_name));
    return setting == nullptr ? nullptr : unmetafy(dupstring(setting), nullptr);
}

}  // namespace

// The words come metafied too; the programs get them as the system passes
// arguments, each ending at its first NUL. Decoded in place, as zsh's own
// builtins do.
int zsh::run_program(char** words) {
    for (char** word = words; *word != nullptr; ++word) unmetafy(*word, nullptr);
    return platform::posix::run_as_builtin(words, platform::posix::CellSetting{shell_setting});
}
