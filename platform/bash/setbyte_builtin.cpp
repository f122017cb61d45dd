// setbyte as a bash builtin: `enable -f PATH setbyte`.
#include "builtin.h"

namespace {

// The shell may call this many times in one process; run_program sets its place in the word list
// afresh at each call.
int setbyte_builtin(WORD_LIST* words) { return bash::run_program(words); }

// An array, because bash's name field is a plain char*, which a string literal cannot initialise
// in C++.
char setbyte_name[] = "setbyte";

// The synopsis, then the lines of the description (man/setbyte.usage).
constexpr const char* setbyte_usage[] = {
#include "setbyte_usage.inc"
    nullptr,
};

}  // namespace

extern "C" {
struct builtin setbyte_struct = {
    setbyte_name, setbyte_builtin, BUILTIN_ENABLED, const_cast<char* const*>(setbyte_usage + 1),
    setbyte_usage[0], nullptr,
};
}
