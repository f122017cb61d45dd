// getbyte as a bash builtin: `enable -f PATH getbyte`.
#include "builtin.h"

namespace {

int getbyte_builtin(WORD_LIST* words) { return bash::run_program(words); }

char getbyte_name[] = "getbyte";

// The synopsis, then the lines of the description (man/getbyte.usage).
constexpr const char* getbyte_usage[] = {
#include "getbyte_usage.inc"
    nullptr,
};

}  // namespace

extern "C" {
struct builtin getbyte_struct = {
    getbyte_name, getbyte_builtin, BUILTIN_ENABLED, const_cast<char* const*>(getbyte_usage + 1),
    getbyte_usage[0], nullptr,
};
}
