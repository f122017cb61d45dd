// A platform for the unit tests: the command tail comes from the test, and
// every service the program uses is recorded instead of performed.
#ifndef SETBYTE_TESTS_STAND_IN_PLATFORM_H
#define SETBYTE_TESTS_STAND_IN_PLATFORM_H

#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace stand_in {

// What the test sets before the run.
struct Settings {
    std::string tail;
    platform::CellStatus store = platform::CellStatus::done();
};

// What the run did.
struct Platform {
    Settings settings;
    std::size_t tail_bytes_read = 0;
    std::optional<int> stored;
    std::vector<std::string> reports;
    std::vector<std::string> error_lines;
};

// The platform that the services act on; fresh for each test.
Platform& current();
void reset(Settings settings);

// Runs the program body to its end; returns its exit status.
unsigned char run_program();

}  // namespace stand_in

#endif
