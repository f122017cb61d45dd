// The command tail of a POSIX program or shell builtin: its words joined in
// order by one blank, as a shell would have written them on a command line.
#ifndef SETBYTE_PLATFORM_POSIX_WORD_TAIL_H
#define SETBYTE_PLATFORM_POSIX_WORD_TAIL_H

namespace platform::posix {

// Hands out the next word, or nullptr once there is none.
using NextWord = const char* (*)();

// Starts the tail afresh over the words that `next_word` hands out. Every run
// starts it, so that no run sees what a former one left unread.
void start_word_tail(NextWord next_word);

// Starts the tail afresh over `words`, which end with nullptr (the
// arguments after a program's name, say).
void start_word_tail(char* const* words);

}  // namespace platform::posix

#endif
