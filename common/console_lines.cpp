/*
 * Buffers input and cuts it at line feeds: take is called until it answers none, add then supplies
 * more bytes, and take_last yields the unterminated rest.
 */
#include "common/console_lines.h"

namespace hexmarch {

Console_lines::Console_lines(std::size_t longest_line) : longest(longest_line) {}

Console_lines::Piece Console_lines::take(std::string& line)
{
    const std::size_t end = held.find('\n', searched);
    if (end != std::string::npos) {
        const std::size_t length = end - start;
        const std::size_t begin = start;
        start = searched = end + 1;
        // The line feed is already found and start is past it, so nothing is left to skip.
        if (length > longest)
            return Piece::too_long;
        line.assign(held, begin, length);
        return Piece::line;
    }
    // With a limit of 1024, 1024 bytes without a line feed still wait; 1025 are refused.
    if (held.size() - start > longest) {
        // Refused now, while its end may still be far off.
        held.clear();
        start = searched = 0;
        skipping = true;
        return Piece::too_long;
    }
    // Only the unfinished line stays, and it is never searched again.
    held.erase(0, start);
    start = 0;
    searched = held.size();
    return Piece::none;
}

void Console_lines::add(std::string_view bytes)
{
    if (skipping) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos)
            return;
        skipping = false;
        bytes.remove_prefix(end + 1);
    }
    held.append(bytes);
}

Console_lines::Piece Console_lines::take_last(std::string& line)
{
    const Piece piece = take(line);
    if (piece != Piece::none)
        return piece;
    if (held.empty())
        return Piece::none;
    // take answered none and so left start at 0: held is exactly the unfinished line.
    line = held;
    held.clear();
    start = searched = 0;
    return Piece::line;
}

}  // namespace hexmarch
