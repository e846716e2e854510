#pragma once
// Reading the command connection from bytes, as the server reads it: a
// stream of words in which "connect", "disconnect", "key" and "mouse" are
// commands, and "one-connection" (protocol/connect_reply.h) is the one
// extension line that asks for something; any other word is skipped.
// "connect" takes a name and a port (a port that is no number counts as 0);
// after "one-connection" the port may be left out, the line feed after the
// name ending the command. "key" and "mouse" take three numbers, and one
// that is no number makes the stream malformed. A command is a message only
// once its last field has ended, so a half-sent "connect" is none.
// Text only: carriage returns are dropped wherever they are.
//
// Bounded: the decoder keeps at most one word and the numbers of the
// command under way, however the bytes are split. One decoder per
// connection, used by one thread at a time. The game requests of
// protocol/game_list.h are messages too, their fields kept as words. Connect_reply_decoder reads the
// server's answer to "connect" on the same connection.

#include "protocol/decode_result.h"
#include "protocol/text_field.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hexmarch::protocol {

struct Command {
    // game_request: the word of protocol/game_list.h in name; its fields
    // are the decoder's request_fields.
    enum class Kind {
        connect,
        disconnect,
        key,
        mouse,
        one_connection,
        compact_boards,
        watch,
        seat_wanted,
        seat_claim,
        game_request
    };
    Kind kind = Kind::disconnect;
    std::string name;           // connect: as announced (too_long_word when too long)
    std::int32_t port = 0;      // connect: the back connection's port
    std::int32_t code = 0;      // key: the key code; mouse: the button
    std::int32_t x = 0;         // key, mouse: the pointer
    std::int32_t y = 0;
    std::string token;          // seat_claim: as it came

    friend bool operator==(const Command&, const Command&) = default;
};

class Command_decoder {
public:
    Command_decoder();
    // Takes bytes until one command is whole, they run out or they break the
    // rules. After a message, command() holds it until the next call.
    Decode_result decode(std::string_view bytes);
    const Command& command() const { return current; }
    // After a game request, its fields as words, until the next call.
    const std::vector<std::string>& request_fields() const { return fields; }

private:
    enum class Stage { word, name, port, code, x, y, token, request_field };
    Stage stage = Stage::word;
    Text_field field;
    // "one-connection" came: a "connect" may end after its name.
    bool port_optional = false;
    bool port_begun = false;
    // A game request: how many of its fields are still to come.
    int request_fields_left = 0;
    Command current;
    std::vector<std::string> fields;

    void expect_word(Stage next);
    void expect_number(Stage next);
};

class Connect_reply_decoder {
public:
    Connect_reply_decoder();
    // The slot number: a message once the number has ended.
    Decode_result decode(std::string_view bytes);
    std::int32_t slot() const { return answer; }

private:
    Text_field field;
    std::int32_t answer = 0;
};

}  // namespace hexmarch::protocol
