// Process start and end on POSIX systems.
#include <signal.h>
#include <stdlib.h>

#include "cell_setting.h"
#include "cell_setting_name.h"
#include "platform.h"
#include "word_tail.h"

namespace {

const char* environment_setting() { return getenv(platform::cell_setting_name); }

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
    posix::start_word_tail(argc > 0 ? argv + 1 : argv);
    posix::read_cell_setting_from(environment_setting);
    return platform::program_main();
}
