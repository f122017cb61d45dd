// getbyte as a bash builtin: `enable -f PATH getbyte`.
#include "builtin.h"

namespace {

int getbyte_builtin(WORD_LIST* words) { return bash::run_program(words); }

char getbyte_name[] = "getbyte";

// bash's help prints these lines until it meets the nullptr, so new text goes before it.
char* const getbyte_doc[] = {
    const_cast<char*>("Return the byte in the value cell as the exit status."),
    const_cast<char*>(""),
    const_cast<char*>("Reads the file that SETBYTE_CELL names, or else the default cell; a"),
    const_cast<char*>("cell that setbyte never wrote reads as 0. Arguments are ignored."),
    const_cast<char*>(""),
    const_cast<char*>("Exit Status:"),
    const_cast<char*>("Returns the byte, or 255 when the value cell is refused."),
    nullptr,
};

}  // namespace

extern "C" {
// `enable -f` looks up the builtin's name followed by `_struct` in the loaded object, so both this
// name and the C linkage must stay.
struct builtin getbyte_struct = {
    getbyte_name, getbyte_builtin, BUILTIN_ENABLED, getbyte_doc, "getbyte", nullptr,
};
}
