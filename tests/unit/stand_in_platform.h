// A platform for the unit tests: the command tail comes from the test, and
// every service the program uses is recorded instead of performed.
#ifndef SETBYTE_TESTS_STAND_IN_PLATFORM_H
#define SETBYTE_TESTS_STAND_IN_PLATFORM_H

#include <optional>
#include <string>
#include <vector>

namespace stand_in {

// Thrown where the real platform would end the process.
struct ProcessEnded {
    int status;
    bool on_any_version;
};

// What the test sets before the run.
struct Settings {
    std::string tail;
    bool new_enough = true;
    bool memory_suffices = true;
    bool store_succeeds = true;
};

// What the run did.
struct Platform {
    Settings settings;
    std::size_t tail_bytes_read = 0;
    std::optional<int> stored;
    std::string standard_output;
    std::vector<std::string> reports;
};

// The platform that the services act on; fresh for each test.
Platform& current();
void reset(Settings settings);

// Runs the program body to its end.
ProcessEnded run_program();

}  // namespace stand_in

#endif
