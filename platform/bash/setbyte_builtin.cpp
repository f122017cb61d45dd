// setbyte as a bash builtin: `enable -f PATH setbyte`.
#include "builtin.h"

namespace {

// The shell may call this many times in one process; run_program sets its place in the word list
// afresh at each call.
int setbyte_builtin(WORD_LIST* words) { return bash::run_program(words); }

// An array, because bash's name field is a plain char*, which a string literal cannot initialise
// in C++.
char setbyte_name[] = "setbyte";

char* const setbyte_doc[] = {
    const_cast<char*>("Store a number from 0 to 255 in the value cell."),
    const_cast<char*>(""),
    const_cast<char*>("Reads the decimal digits of the arguments as one number and stores it"),
    const_cast<char*>("in the file that SETBYTE_CELL names, or else in the default cell, for"),
    const_cast<char*>("getbyte to return. Every other character is passed over: `setbyte -1'"),
    const_cast<char*>("stores 1, `setbyte 0x10' stores 10. A number from 256 to 32767, or"),
    const_cast<char*>("no digit at all, stores nothing and keeps the old value; a number"),
    const_cast<char*>("above 32767 stores nothing and writes `Error 6 at pgm-ctr: 356'."),
    const_cast<char*>(""),
    const_cast<char*>("Exit Status:"),
    const_cast<char*>("Returns success unless the value cell is refused."),
    nullptr,
};

}  // namespace

extern "C" {
// The fields go by position: name, function, flags, long help, usage line, and a handle that
// starts as null.
struct builtin setbyte_struct = {
    setbyte_name, setbyte_builtin, BUILTIN_ENABLED, setbyte_doc, "setbyte [text ...]", nullptr,
};
}
