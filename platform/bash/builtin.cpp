// The platform services that differ when a program runs as a bash builtin:
// the command tail comes from the builtin's words, the cell's location from
// a shell variable, and the program's end is the builtin's return.
#include "builtin.h"

#include <signal.h>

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

// The programs ignore SIGPIPE and SIGXFSZ, so that a write to a closed pipe
// or past the file size limit fails instead of killing them. The shell's
// own dispositions come back when the builtin returns; a signal raised
// while ignored is discarded, not left pending.
class QuietSignals {
public:
    QuietSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &saved_pipe_);
        sigaction(SIGXFSZ, &ignore, &saved_file_size_);
    }
    ~QuietSignals() {
        sigaction(SIGPIPE, &saved_pipe_, nullptr);
        sigaction(SIGXFSZ, &saved_file_size_, nullptr);
    }
    QuietSignals(const QuietSignals&) = delete;
    QuietSignals& operator=(const QuietSignals&) = delete;

private:
    struct sigaction saved_pipe_;
    struct sigaction saved_file_size_;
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
    const QuietSignals quiet;
    start_tail(words);
    return platform::program_main().exit_status;
}
