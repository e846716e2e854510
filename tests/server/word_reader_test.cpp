/*
 * Checks how read_word cuts a stream into words: one test reads each text to its end and compares
 * the whole list, the other starts from a stream that has already failed.
 */
#include "server/word_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace hexmarch {
namespace {

std::vector<std::string> words_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; read_word(in, word);)
        words.push_back(word);
    return words;
}

TEST(Read_word, SplitsAtAnyWhiteSpaceAndCapsTheLength)
{
    // The two sides of the cap: exactly max_word_length letters come back whole, one letter more
    // comes back as too_long_word.
    const std::string longest(max_word_length, 'k');
    const std::string too_long(max_word_length + 1, 'k');
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"key 97 10 20\n", {"key", "97", "10", "20"}},
        {"  \t\nmouse\n\n2   3\r\n", {"mouse", "2", "3"}},
        {"end-of-input", {"end-of-input"}},
        {"", {}},
        {" \n ", {}},
        {longest + " next", {longest, "next"}},
        // Read to its end, dropped whole: the rest does not become a word.
        {too_long + " next", {too_long_word, "next"}},
        {"connect" + std::string(100000, 'x') + " key", {too_long_word, "key"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(words_of(test.text), test.words) << test.text.substr(0, 40);
}

TEST(Read_word, FailsOnAFailedStreamWithoutTouchingIt)
{
    std::istringstream in("key 1 2 3");
    int number = 0;
    in >> number;  // "key" is no number: the stream fails
    std::string word = "left over";
    EXPECT_FALSE(read_word(in, word));
    EXPECT_TRUE(word.empty());
    // Clearing the state is enough to get "key": the failed number took no letter from the stream,
    // and read_word must not have taken one either.
    in.clear();
    ASSERT_TRUE(read_word(in, word));
    EXPECT_EQ(word, "key");
}

}  // namespace
}  // namespace hexmarch
