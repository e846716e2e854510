#pragma once
// The one-connection exchange on the command connection, for a client that
// nothing can connect back to (a home behind an address-translating
// router, or one that would rather not open a port). The client sends
// "one-connection" before "connect" and asks first: "connect NAME" with the
// line ended and no port yet. A server that knows the request answers that
// line with "on-this-connection SIDE" in place of the side alone, opens no
// back connection and writes everything the back connection would carry on
// the command connection instead; the client never listens. A server that
// does not know it skips the word, reads words as ever and so waits for the
// port: when no answer has come within ask_limit, the client opens its
// listener and sends the port on a line of its own, and that server answers
// with the side and connects back. A port that still follows a granted
// request is a word no command, which our server skips. So a client that
// asked reads the answer's first word to learn which way the server chose.
// Pure functions: any thread.
//
// The compact-boards exchange goes beside it: "compact-boards" before
// "connect" (after "one-connection" when the client asks both), and a
// server that grants it answers "compact-side SIDE" (boards on the back
// connection) or "compact-on-this-connection SIDE" in place of the answers
// above; one that does not answers as above.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace hexmarch::protocol {

// How long a client that asked waits for the grant before it sends its port.
inline constexpr auto ask_limit = std::chrono::seconds(1);

// Client to server: "one-connection\n", just before "connect".
std::string encode_one_connection();
// Client to server, asking first: "connect NAME\n", no port.
std::string encode_connect_asking(std::string_view name);
// Client to server, when the request was not granted in time: "PORT\n",
// which completes "connect NAME PORT" for a server that reads words.
std::string encode_back_port(std::int32_t port);
// Client to server: "compact-boards\n", just before "connect".
std::string encode_compact_boards();
// Server to client, the answer to "connect" of a client that asked for the
// compact form: "compact-side SIDE\n", or with one connection
// "compact-on-this-connection SIDE\n".
std::string encode_compact_side(std::int32_t side, bool on_this_connection);
// Server to client, the answer to "connect" of a client that asked:
// "on-this-connection SIDE\n".
std::string encode_on_this_connection(std::int32_t side);

struct Connect_reply {
    enum class Kind {
        blank,           // a line with nothing on it: read the next one
        side,            // the side alone: the server connects back
        one_connection,  // "on-this-connection SIDE": the boards follow here
        unreadable,      // anything else: no side is known
    };
    Kind kind = Kind::blank;
    std::int32_t side = 0;
    bool compact = false;  // side, one_connection: the boards come in the compact form
};

// One line of the answer to "connect", carriage returns already dropped.
Connect_reply parse_connect_reply(std::string_view line);

}  // namespace hexmarch::protocol
