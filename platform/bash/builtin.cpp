// The platform services that differ when a program runs as a bash builtin:
// the command tail comes from the builtin's words, the cell's location from
// a shell variable, and the program's end is the builtin's return.
#include "builtin.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cell_setting.h"
#include "platform.h"

namespace {

// The words not yet handed out, and the next byte of the current one. Set
// afresh by every run: bash frees the words once the builtin returns.
WORD_LIST* pending_words;
const char* next_byte;

void start_tail(WORD_LIST* words) {
    next_byte = words == nullptr ? nullptr : words->word->word;
    pending_words = words == nullptr ? nullptr : words->next;
}

// Whether a write to standard error can raise SIGPIPE: only a pipe or a
// socket has a reader that can go away.
bool error_output_can_break() {
    struct stat output;
    return fstat(STDERR_FILENO, &output) != 0 || S_ISFIFO(output.st_mode) ||
           S_ISSOCK(output.st_mode);
}

// Whether the cell's one byte at offset 0 can raise SIGXFSZ: only a file
// size limit of 0 forbids it.
bool file_size_limit_forbids_a_byte() {
    struct rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur < 1;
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

}  // namespace

// The words joined by one blank, as the programs join their arguments.
bool platform::next_tail_byte(unsigned char& byte) {
    if (next_byte == nullptr) return false;
    if (*next_byte != '\0') {
        byte = static_cast<unsigned char>(*next_byte++);
        return true;
    }
    if (pending_words == nullptr) {
        next_byte = nullptr;
        return false;
    }
    next_byte = pending_words->word->word;
    pending_words = pending_words->next;
    byte = ' ';
    return true;
}

// The shell runs on a recent enough system and has the memory.
bool platform::system_is_new_enough() { return true; }
bool platform::memory_suffices() { return true; }

// The shell's variable, exported or not, including an assignment written
// before the builtin's name.
const char* posix::cell_setting() { return get_string_value("SETBYTE_CELL"); }

int bash::run_program(WORD_LIST* words) {
    const QuietSignal broken_pipe(SIGPIPE, error_output_can_break());
    const QuietSignal file_too_large(SIGXFSZ, file_size_limit_forbids_a_byte());
    start_tail(words);
    return platform::program_main().exit_status;
}
