/*
 * Looks at each character before taking it, so the white space that ends a word stays in the
 * stream for the next read.
 */
#include "server/word_reader.h"

#include <cctype>

namespace hexmarch {

bool read_word(std::istream& in, std::string& word)
{
    word.clear();
    in >> std::ws;
    if (!in)
        return false;
    bool too_long = false;
    bool any = false;
    for (;;) {
        const auto next = in.peek();
        if (next == std::istream::traits_type::eof() || std::isspace(next))
            break;
        in.get();
        any = true;
        if (word.size() < max_word_length)
            word.push_back(static_cast<char>(next));
        else
            too_long = true;
    }
    if (!any) {
        // Input that ends during the skip can set eofbit alone, which passes the check above.
        in.setstate(std::ios::failbit);
        return false;
    }
    if (too_long)
        word = too_long_word;
    return true;
}

}  // namespace hexmarch
