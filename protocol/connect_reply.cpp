/*
 * Builds the lines exchanged around "connect" and reads the server's answer to it. The encoders
 * each return one whole line with its line feed, the words split by single spaces.
 * parse_connect_reply takes words off the front of a line with next_word and has read_side turn
 * one into a number; the first word decides which form of answer it is. Nothing is kept between
 * calls.
 */
#include "protocol/connect_reply.h"

#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <cctype>
#include <charconv>

namespace hexmarch::protocol {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The next word of text, taken off its front.
std::string_view next_word(std::string_view& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && blank(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && !blank(text[end]))
        ++end;
    const std::string_view word = text.substr(begin, end - begin);
    // The blank after the word stays in text for the next call to skip. When text holds only
    // blanks, the word is empty and so is text afterwards.
    text.remove_prefix(end);
    return word;
}

// A side as the stream's integer input reads one: digits with an optional
// sign, fitting 32 bits.
bool read_side(std::string_view word, std::int32_t& side)
{
    // std::from_chars accepts a minus sign but no plus, so a plus is taken off first.
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    if (word.empty())
        return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), side);
    // Both checks are needed: "3x" converts without an error but stops before the end, while a
    // number past 32 bits gives an error and leaves side as it was.
    return error == std::errc{} && end == word.data() + word.size();
}

}  // namespace

std::string encode_one_connection()
{
    std::string line(one_connection_word);
    line += '\n';
    return line;
}

std::string encode_connect_asking(std::string_view name)
{
    std::string line(connect_word);
    line += ' ';
    line += name;
    line += '\n';
    return line;
}

std::string encode_back_port(std::int32_t port)
{
    return std::to_string(port) + "\n";
}

std::string encode_on_this_connection(std::int32_t side)
{
    std::string line(on_this_connection_word);
    line += ' ';
    line += std::to_string(side);
    line += '\n';
    return line;
}

std::string encode_compact_boards()
{
    std::string line(compact_boards_word);
    line += '\n';
    return line;
}

std::string encode_compact_side(std::int32_t side, bool on_this_connection)
{
    std::string line(on_this_connection ? compact_on_this_connection_word : compact_side_word);
    line += ' ';
    line += std::to_string(side);
    line += '\n';
    return line;
}

Connect_reply parse_connect_reply(std::string_view line)
{
    const std::string_view first = next_word(line);
    if (first.empty())
        return {Connect_reply::Kind::blank, 0};
    Connect_reply reply;
    const bool one = first == on_this_connection_word || first == compact_on_this_connection_word;
    if (one || first == compact_side_word) {
        reply.compact = first != on_this_connection_word;
        // Words after the side are ignored. compact is already set when the side cannot be read,
        // so look at kind first.
        if (read_side(next_word(line), reply.side))
            reply.kind = one ? Connect_reply::Kind::one_connection : Connect_reply::Kind::side;
        else
            reply.kind = Connect_reply::Kind::unreadable;
        return reply;
    }
    // As the stream's integer input reads the side: up to the first
    // character that is no digit.
    std::size_t digits = 0;
    // A sign counts only in front: "2abc" is cut to "2" and "-1x" to "-1". The cast is there
    // because std::isdigit is undefined for negative values other than EOF.
    while (digits < first.size() && (std::isdigit(static_cast<unsigned char>(first[digits])) != 0 ||
                                     (digits == 0 && (first[0] == '+' || first[0] == '-'))))
        ++digits;
    // A word such as "hello" leaves an empty prefix, which read_side refuses.
    if (read_side(first.substr(0, digits), reply.side))
        reply.kind = Connect_reply::Kind::side;
    else
        reply.kind = Connect_reply::Kind::unreadable;
    return reply;
}

}  // namespace hexmarch::protocol
