// The parts of bash that a loadable builtin uses. bash's headers are C and
// expect its config.h first.
#ifndef SETBYTE_PLATFORM_BASH_BASH_API_H
#define SETBYTE_PLATFORM_BASH_BASH_API_H

extern "C" {
#include "config.h"
// clang-format off: config.h must come first
#include "loadables.h"
// clang-format on
}

#endif
