// Process start and end on POSIX systems.
#include <signal.h>
#include <stdlib.h>
#include <sys/auxv.h>

#include "cell_setting.h"
#include "cell_setting_name.h"
#include "platform.h"
#include "refusal.h"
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

// Installed set-user-ID or set-group-ID, or with file capabilities, the
// program would act with its owner's rights on whatever file any caller's
// SETBYTE_CELL names: read and overwrite the owner's one-byte files, make
// files in the owner's folders. The kernel marks such a process (and any
// other that a security module deems privileged by its file) with
// AT_SECURE; then the program refuses to run, on one line. Returns whether
// it did.
bool refused_privileges_of_file() {
    if (getauxval(AT_SECURE) == 0) return false;
    const char* const pieces[] = {
        platform::program_name,
        ": refused to run set-user-ID, set-group-ID or with file capabilities: any caller's ",
        platform::cell_setting_name, " would reach the owner's files"};
    char line[256];
    unsigned length = 0;
    for (const char* piece : pieces)
        while (*piece != '\0' && length < sizeof line) line[length++] = *piece++;
    platform::write_error_line(platform::Text{line, length});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    keep_write_failures_from_signalling();
    if (refused_privileges_of_file()) return platform::failure_status;
    platform::posix::start_word_tail(argc > 0 ? argv + 1 : argv);
    platform::posix::read_cell_setting_from(platform::posix::CellSetting{environment_setting});
    return platform::program_main();
}
