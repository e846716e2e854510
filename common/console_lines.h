#pragma once
// Cuts a console's input into lines, each at most longest bytes: a longer
// line is refused (said once, as it passes the limit) and its bytes are
// skipped up to its line feed, so that an endless line costs neither memory
// nor more than one look at each byte. Pure; one thread at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace hexmarch {

class Console_lines {
public:
    explicit Console_lines(std::size_t longest);

    enum class Piece { none, line, too_long };

    // The next line, without its line feed, or too_long for a line that
    // passed the limit; none when more input is needed.
    Piece take(std::string& line);
    // More input; only once take has answered none.
    void add(std::string_view bytes);
    // At the end of the input: the last line, which had no line feed.
    Piece take_last(std::string& line);

    // Bytes held now (at most longest and one piece added), for tests.
    std::size_t held_bytes() const { return held.size(); }

private:
    std::size_t longest;
    std::string held;
    std::size_t start = 0;     // where the next line begins in held
    std::size_t searched = 0;  // held before this has no line feed after start
    bool skipping = false;     // inside a refused line
};

}  // namespace hexmarch
