#pragma once
// The lines our programs add to the wire beyond the words in words.h.
//
// The rule for every entry: on either connection a reader skips the words it
// does not know, so an extension line is a new word followed by fields, and
// every field is a plain decimal number or a word that is no word of either
// direction (words.h). An extension is never binary, never changes the
// meaning of an existing word, and never needs an answer: a peer that knows
// none of them still plays with ours, both ways.

#include <array>
#include <string_view>

namespace hexmarch::protocol {

struct Extension_line {
    std::string_view word;
    std::string_view fields;  // what follows the word, for the reader of this list
};

// None yet.
inline constexpr std::array<Extension_line, 0> extension_lines{};

}  // namespace hexmarch::protocol
