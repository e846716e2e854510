// The client's reading of the answer to "connect", line by line over any
// bytes: a blank line is one with nothing but blanks; what follows the words
// a side or a grant is read from never changes it; and every side or grant
// read encodes back to a line that reads the same.

#include "protocol/connect_reply.h"
#include "protocol/encode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace hexmarch::protocol;

bool same(const Connect_reply& a, const Connect_reply& b)
{
    return a.kind == b.kind && (a.kind == Connect_reply::Kind::blank || a.kind == Connect_reply::Kind::unreadable ||
                                a.side == b.side);
}

bool only_blanks(std::string_view line)
{
    return line.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

void check(std::string_view line)
{
    const Connect_reply reply = parse_connect_reply(line);
    if ((reply.kind == Connect_reply::Kind::blank) != only_blanks(line))
        std::abort();
    if (reply.kind == Connect_reply::Kind::blank || reply.kind == Connect_reply::Kind::unreadable)
        return;
    // A grant reads two words, a side its first word's leading number: more
    // words after them are no part of the answer.
    if (!same(parse_connect_reply(std::string(line) + " 7 on-this-connection"), reply))
        std::abort();
    if (reply.kind == Connect_reply::Kind::side) {
        const std::string again = encode_connect_reply(reply.side);
        if (!same(parse_connect_reply(std::string_view(again).substr(0, again.size() - 1)), reply))
            std::abort();
    } else if (reply.kind == Connect_reply::Kind::one_connection) {
        const std::string again = encode_on_this_connection(reply.side);
        if (!same(parse_connect_reply(std::string_view(again).substr(0, again.size() - 1)), reply))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Lines as the client's reader hands them over: up to a line feed,
    // carriage returns dropped.
    std::string line;
    for (std::size_t at = 0; at < size; ++at) {
        const char c = static_cast<char>(data[at]);
        if (c == '\r')
            continue;
        if (c == '\n') {
            check(line);
            line.clear();
            continue;
        }
        line += c;
    }
    check(line);
    return 0;
}
