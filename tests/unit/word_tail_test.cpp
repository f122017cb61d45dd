// The command tail of the POSIX programs and shell builtins: the words
// joined by one blank.
#include "word_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe.h"
#include "platform.h"

namespace {

std::string rest_of_tail() {
    std::string tail;
    unsigned char byte;
    while (platform::next_tail_byte(byte)) tail += static_cast<char>(byte);
    return tail;
}

// The words as a list that ends with nullptr, as argv ends.
std::vector<char*> listed(std::vector<std::string>& words) {
    // The pointers lead into the strings of words, so words must outlive the list and stay
    // unchanged while it is used.
    std::vector<char*> list;
    for (std::string& word : words) list.push_back(word.data());
    list.push_back(nullptr);
    return list;
}

struct JoinCase {
    std::vector<std::string> words;
    std::string tail;
};

void PrintTo(const JoinCase& join, std::ostream* out) {
    for (const std::string& word : join.words) *out << describe(word) << ' ';
}

class WordTail : public testing::TestWithParam<JoinCase> {};

TEST_P(WordTail, JoinsTheWordsWithOneBlank) {
    std::vector<std::string> words = GetParam().words;
    std::vector<char*> list = listed(words);
    platform::posix::start_word_tail(list.data());
    EXPECT_EQ(rest_of_tail(), GetParam().tail);
}

// A blank goes between words even when they are empty: two empty words give one blank, while no
// words and one empty word both give an empty tail. Blanks and tabs inside a word stay as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Words, WordTail,
    testing::Values(JoinCase{{}, ""}, JoinCase{{""}, ""}, JoinCase{{"42"}, "42"},
                    JoinCase{{"4", "2"}, "4 2"}, JoinCase{{"", ""}, " "},
                    JoinCase{{"", "7"}, " 7"}, JoinCase{{"7", ""}, "7 "},
                    JoinCase{{" a\tb ", "c"}, " a\tb  c"}));

// Words handed out one at a time, as a shell's list of words is walked.
std::vector<std::string> handed_words;
std::size_t words_handed;

// It takes no parameters and keeps its place in globals, so a test sets both handed_words and
// words_handed before it starts the tail. nullptr marks the end, as in the list.
const char* next_handed_word() {
    return words_handed < handed_words.size() ? handed_words[words_handed++].c_str() : nullptr;
}

TEST(WordTail, TakesWordsFromAWordSource) {
    handed_words = {"1", "2", "3"};
    words_handed = 0;
    platform::posix::start_word_tail(next_handed_word);
    EXPECT_EQ(rest_of_tail(), "1 2 3");
}

TEST(WordTail, EachStartForgetsWhatTheLastRunLeftUnread) {
    std::vector<std::string> first = {"12", "34"};
    std::vector<char*> first_list = listed(first);
    std::vector<std::string> none;
    std::vector<char*> no_words = listed(none);
    platform::posix::start_word_tail(first_list.data());
    unsigned char byte;
    ASSERT_TRUE(platform::next_tail_byte(byte));
    platform::posix::start_word_tail(no_words.data());
    EXPECT_EQ(rest_of_tail(), "");
    handed_words = {"5"};
    words_handed = 0;
    platform::posix::start_word_tail(first_list.data());
    ASSERT_TRUE(platform::next_tail_byte(byte));
    platform::posix::start_word_tail(next_handed_word);
    EXPECT_EQ(rest_of_tail(), "5");
}

}  // namespace
