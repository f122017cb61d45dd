// The platform services that differ when a program runs as a bash builtin:
// the command tail comes from the builtin's words, the cell's location from
// a shell variable, and the program's end is the builtin's return.
#include "builtin.h"

#include "cell_setting_name.h"
#include "shell_builtin.h"

namespace {

// The words not yet handed out. Set afresh by every run: bash frees the
// words once the builtin returns.
WORD_LIST* pending_words;

const char* next_word() {
    if (pending_words == nullptr) return nullptr;
    const char* word = pending_words->word->word;
    pending_words = pending_words->next;
    return word;
}

// The shell's variable, exported or not, including an assignment written
// before the builtin's name.
const char* shell_setting() { return get_string_value(platform::cell_setting_name); }

}  // namespace

int bash::run_program(WORD_LIST* words) {
    pending_words = words;
    return platform::posix::run_as_builtin(next_word, platform::posix::CellSetting{shell_setting});
}
