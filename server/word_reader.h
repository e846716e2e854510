#pragma once
// Reading a word from a stream that a stranger writes: it skips leading
// white space and takes characters up to the next white space, like the
// stream's own word input, but never holds more than max_word_length of
// them. A longer word is read to its end and comes back as too_long_word,
// which matches no command, so no peer can make the server hold an
// unbounded string.

#include "protocol/words.h"

#include <istream>
#include <string>

namespace hexmarch {

inline constexpr std::size_t max_word_length = protocol::longest_word;
// A literal, so its characters end in a zero.
inline constexpr const char* too_long_word = protocol::too_long_word.data();

// False when no word could be read (the stream failed or ended first).
bool read_word(std::istream& in, std::string& word);

}  // namespace hexmarch
