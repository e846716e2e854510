// The client's decoder of the back connection over any bytes: the same
// messages come out whether the bytes arrive whole or in small pieces, a
// whole board has every cell and an update no more than that, and each
// message encodes back to bytes that decode to the same message; with the
// extension lines read and without, and with the records decoded or left in
// place.

#include "fuzz/split_input.h"
#include "protocol/board_message_decoder.h"
#include "protocol/encode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace hexmarch::protocol;

std::string encoded(const Board_message& message);

// Records are compared by their bytes: a NaN is not equal to itself.
bool same(const Board_message& a, const Board_message& b) { return a.kind == b.kind && encoded(a) == encoded(b); }

struct Outcome {
    std::vector<Board_message> messages;
    bool malformed = false;
};

bool same(const Outcome& a, const Outcome& b)
{
    if (a.malformed != b.malformed || a.messages.size() != b.messages.size())
        return false;
    for (std::size_t i = 0; i < a.messages.size(); ++i)
        if (!same(a.messages[i], b.messages[i]))
            return false;
    return true;
}

Outcome decode_messages(const std::vector<std::string_view>& pieces, bool extensions,
                        Records records = Records::decoded)
{
    Board_message_decoder decoder(extensions, records);
    Outcome outcome;
    outcome.malformed = !hexmarch::fuzz::feed_pieces(decoder, pieces, [&](const Board_message_decoder& d) {
        outcome.messages.push_back(d.message());
        if (records == Records::in_place) {
            // Left as bytes: read them here, as the client's board does.
            const Record_bytes bytes = d.record_bytes();
            if (!outcome.messages.back().records.empty())
                std::abort();
            outcome.messages.back().records.resize(bytes.size());
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if (!decode_record(bytes[i], outcome.messages.back().records[i]))
                    std::abort();
        }
    });
    return outcome;
}

std::string encoded(const Board_message& message)
{
    switch (message.kind) {
    case Board_message::Kind::new_board:
        return encode_new_board(message.header, message.records);
    case Board_message::Kind::update:
        return encode_update(message.records);
    case Board_message::Kind::shut_down:
        return encode_shut_down();
    case Board_message::Kind::extension: {
        std::string line(message.extension);
        for (const std::string& field : message.fields)
            line += " " + field;
        return line + "\n";
    }
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const hexmarch::fuzz::Split_input input = hexmarch::fuzz::split_input(data, size);
    for (const bool extensions : {false, true}) {
        const Outcome at_once = decode_messages({input.bytes}, extensions);
        if (!same(decode_messages(input.pieces, extensions), at_once))
            std::abort();
        if (!same(decode_messages(input.pieces, extensions, Records::in_place), at_once) ||
            !same(decode_messages({input.bytes}, extensions, Records::in_place), at_once))
            std::abort();
        for (const Board_message& message : at_once.messages) {
            const std::size_t count = message.records.size();
            if ((message.kind == Board_message::Kind::new_board && count != board_records) ||
                count > board_records || (message.kind == Board_message::Kind::shut_down && count != 0) ||
                (message.kind == Board_message::Kind::extension && (!extensions || count != 0)))
                std::abort();
            const Outcome again = decode_messages({encoded(message)}, extensions);
            if (again.malformed || again.messages.size() != 1 || !same(again.messages[0], message))
                std::abort();
        }
    }
    return 0;
}
