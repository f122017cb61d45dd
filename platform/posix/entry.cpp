// Process start and end on POSIX systems, and the command tail: the
// program's arguments joined in order with one blank between them.
#include <unistd.h>

#include "platform.h"

namespace {

// The arguments not yet handed out, and the next byte of the current one.
char** pending_arguments;
const char* next_byte;

}  // namespace

bool platform::next_tail_byte(unsigned char& byte) {
    if (next_byte == nullptr) return false;
    if (*next_byte != '\0') {
        byte = static_cast<unsigned char>(*next_byte++);
        return true;
    }
    next_byte = *pending_arguments;
    if (next_byte == nullptr) return false;
    ++pending_arguments;
    byte = ' ';
    return true;
}

// A POSIX system is always recent enough, and memory is handed out on use.
bool platform::system_is_new_enough() { return true; }
bool platform::memory_suffices() { return true; }

void platform::exit_on_any_version() { _exit(0); }
void platform::exit_process(unsigned char status) { _exit(status); }

int main(int argc, char** argv) {
    if (argc > 1) {
        next_byte = argv[1];
        pending_arguments = argv + 2;
    }
    platform::program_main();
}
