#include "word_tail.h"

#include "platform.h"

namespace {

// Where the words come from, and the next byte of the current word.
platform::posix::NextWord word_source;
const char* next_byte;

// The words of start_word_tail(char* const*) not yet handed out.
char* const* pending_words;

const char* next_pending_word() {
    const char* word = *pending_words;
    if (word != nullptr) ++pending_words;
    return word;
}

}  // namespace

void platform::posix::start_word_tail(NextWord next_word) {
    word_source = next_word;
    next_byte = word_source();
}

void platform::posix::start_word_tail(char* const* words) {
    pending_words = words;
    start_word_tail(next_pending_word);
}

bool platform::next_tail_byte(unsigned char& byte) {
    if (next_byte == nullptr) return false;
    if (*next_byte != '\0') {
        byte = static_cast<unsigned char>(*next_byte++);
        return true;
    }
    next_byte = word_source();
    if (next_byte == nullptr) return false;
    byte = ' ';
    return true;
}
