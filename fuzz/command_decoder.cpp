// The server's decoder of the command connection and the client's decoder
// of the answer to "connect", over any bytes: the same messages come out
// whether the bytes arrive whole or in small pieces, every message has the
// fields its command allows, and each one encodes back to bytes that decode
// to the same message.

#include "fuzz/split_input.h"
#include "protocol/command_decoder.h"
#include "protocol/extension_lines.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using namespace hexmarch::protocol;

struct Outcome {
    std::vector<Command> commands;
    // Each game request's fields, in order.
    std::vector<std::vector<std::string>> request_fields;
    bool malformed = false;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Feeds the pieces in turn, stopping where the stream breaks the rules.
Outcome decode_commands(const std::vector<std::string_view>& pieces)
{
    Command_decoder decoder;
    Outcome outcome;
    outcome.malformed = !hexmarch::fuzz::feed_pieces(
        decoder, pieces, [&](const Command_decoder& d) {
            outcome.commands.push_back(d.command());
            if (d.command().kind == Command::Kind::game_request)
                outcome.request_fields.push_back(d.request_fields());
        });
    return outcome;
}

std::string encoded(const Command& command, const std::vector<std::string>& fields)
{
    switch (command.kind) {
    case Command::Kind::game_request: {
        std::string line = command.name;
        for (const std::string& field : fields)
            line += ' ' + field;
        return line + '\n';
    }
    case Command::Kind::connect:
        return encode_connect(command.name, command.port);
    case Command::Kind::disconnect:
        return encode_disconnect();
    case Command::Kind::key:
        return encode_key(static_cast<std::uint32_t>(command.code), command.x, command.y);
    case Command::Kind::mouse:
        return encode_mouse(command.code, command.x, command.y);
    case Command::Kind::one_connection:
        return encode_one_connection();
    case Command::Kind::compact_boards:
        return encode_compact_boards();
    case Command::Kind::watch:
        return encode_watch();
    case Command::Kind::seat_wanted:
        return encode_seat_wanted();
    case Command::Kind::seat_claim:
        return encode_seat_claim(command.token);
    }
    std::abort();
}

struct Reply {
    std::vector<std::int32_t> slots;
    bool malformed = false;
    friend bool operator==(const Reply&, const Reply&) = default;
};

Reply decode_replies(const std::vector<std::string_view>& pieces)
{
    Connect_reply_decoder decoder;
    Reply reply;
    reply.malformed = !hexmarch::fuzz::feed_pieces(
        decoder, pieces, [&](const Connect_reply_decoder& d) { reply.slots.push_back(d.slot()); });
    return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const hexmarch::fuzz::Split_input input = hexmarch::fuzz::split_input(data, size);
    const std::vector<std::string_view> whole{input.bytes};
    const Outcome at_once = decode_commands(whole);
    if (!(decode_commands(input.pieces) == at_once))
        std::abort();
    std::size_t requests = 0;
    for (const Command& command : at_once.commands) {
        const bool request = command.kind == Command::Kind::game_request;
        const std::vector<std::string> fields = request ? at_once.request_fields[requests++] : std::vector<std::string>{};
        if (command.kind != Command::Kind::connect && !request && !command.name.empty())
            std::abort();
        if (command.kind != Command::Kind::seat_claim && !command.token.empty())
            std::abort();
        // A field that ran too long reads back as two words.
        if (std::find(fields.begin(), fields.end(), std::string(too_long_word)) != fields.end())
            continue;
        if (command.name.size() > longest_word || command.token.size() > longest_word)
            std::abort();
        // A name that ran too long is announced as the marker, which has a
        // blank in it; it no longer reads back as one word.
        if ((command.kind == Command::Kind::connect && command.name == too_long_word) ||
            (command.kind == Command::Kind::seat_claim && command.token == too_long_word))
            continue;
        // Our client sends key codes unsigned; one past 2^31 is no number
        // the decoder takes.
        if (command.kind == Command::Kind::key && command.code < 0)
            continue;
        const Outcome again = decode_commands({encoded(command, fields)});
        if (again.malformed || again.commands.size() != 1 || !(again.commands[0] == command) ||
            (request && again.request_fields.front() != fields))
            std::abort();
    }
    if (!(decode_replies(input.pieces) == decode_replies(whole)))
        std::abort();
    return 0;
}
