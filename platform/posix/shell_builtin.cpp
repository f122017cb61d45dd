#include "shell_builtin.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace {

// Whether a write to standard error can raise SIGPIPE: only a pipe or a
// socket has a reader that can go away.
bool error_output_can_break() {
    struct stat output;
    return fstat(STDERR_FILENO, &output) != 0 || S_ISFIFO(output.st_mode) ||
           S_ISSOCK(output.st_mode);
}

// Whether a write can raise SIGXFSZ: under any file size limit, since
// standard error may be a file that has already reached it.
bool file_size_is_limited() {
    struct rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY;
}

// The programs keep SIGPIPE and SIGXFSZ from ending them, so that a write
// to a closed pipe or past the file size limit fails instead. Here each is
// ignored while the builtin runs, and only where its write can happen at
// all: that costs two system calls where changing both dispositions and
// restoring them would cost four. The shell's own dispositions come back
// when the builtin returns; a signal raised while ignored is discarded,
// not left pending.
class QuietSignal {
public:
    QuietSignal(int signal, bool can_arise) : signal_(signal), quiet_(can_arise) {
        if (!quiet_) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(signal_, &ignore, &saved_);
    }
    ~QuietSignal() {
        if (quiet_) sigaction(signal_, &saved_, nullptr);
    }
    QuietSignal(const QuietSignal&) = delete;
    QuietSignal& operator=(const QuietSignal&) = delete;

private:
    int signal_;
    bool quiet_;
    struct sigaction saved_;
};

unsigned char run_quietly(platform::posix::CellSetting setting) {
    platform::posix::read_cell_setting_from(setting);
    const QuietSignal broken_pipe(SIGPIPE, error_output_can_break());
    const QuietSignal file_too_large(SIGXFSZ, file_size_is_limited());
    return platform::program_main();
}

}  // namespace

unsigned char platform::posix::run_as_builtin(NextWord next_word, CellSetting setting) {
    start_word_tail(next_word);
    return run_quietly(setting);
}

unsigned char platform::posix::run_as_builtin(char* const* words, CellSetting setting) {
    start_word_tail(words);
    return run_quietly(setting);
}
