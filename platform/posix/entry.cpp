// Process start and end on POSIX systems, and the command tail: the
// program's arguments joined in order with one blank between them.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "cell_setting.h"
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

const char* posix::cell_setting() { return getenv("SETBYTE_CELL"); }

namespace {

// A write that fails must end the program through its own exit status, not
// through a signal: standard error on a pipe whose reader has gone, or a
// cell beyond the file-size limit. Blocked, the signal stays pending and
// the write fails with EPIPE or EFBIG; the program exits before the signal
// could ever be delivered. One system call, where ignoring the two signals
// takes two.
void keep_write_failures_from_signalling() {
    sigset_t write_failures;
    sigemptyset(&write_failures);
    sigaddset(&write_failures, SIGPIPE);
    sigaddset(&write_failures, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &write_failures, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    keep_write_failures_from_signalling();
    if (argc > 1) {
        next_byte = argv[1];
        pending_arguments = argv + 2;
    }
    return platform::program_main().exit_status;
}
