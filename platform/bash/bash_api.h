// The parts of bash that a loadable builtin uses.
#ifndef SETBYTE_PLATFORM_BASH_BASH_API_H
#define SETBYTE_PLATFORM_BASH_BASH_API_H

// bash's headers are C, and expect its config.h before any other.
extern "C" {
// clang-format off
#include "config.h"
#include "loadables.h"
// clang-format on
}

#endif
