// The client's decoder switched to the compact form, over any bytes: the
// same messages come out whether the bytes arrive whole or in small pieces,
// a whole board has every cell, an update no more cells than the board and
// each within the rules, and each message encodes back to bytes that decode
// to the same message.

#include "fuzz/split_input.h"
#include "protocol/board_message_decoder.h"
#include "protocol/compact_cell.h"
#include "protocol/encode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace hexmarch::protocol;

// Messages decoded before a fault stay in the list beside the malformed flag, so two runs must
// agree on where the stream broke as well as that it did.
struct Outcome {
    std::vector<Board_message> messages;
    bool malformed = false;
};

std::string encoded(const Board_message& message)
{
    switch (message.kind) {
    case Board_message::Kind::new_board: {
        std::string out;
        append_new_board_head(out, message.header);
        // A whole board's cells are written without their index: the order of the deltas alone
        // says which cell each one is.
        for (const Cell_delta& delta : message.deltas)
            append_compact_board_cell(out, delta.mask, delta.fields);
        return out;
    }
    case Board_message::Kind::update:
        return encode_compact_update(message.deltas);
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

bool same(const Outcome& a, const Outcome& b)
{
    if (a.malformed != b.malformed || a.messages.size() != b.messages.size())
        return false;
    // The equal sizes checked above keep b's index in range. Messages are compared by their
    // encoded bytes, so a field the encoder is not given, such as a board delta's index, goes
    // unnoticed here and needs its own check.
    for (std::size_t i = 0; i < a.messages.size(); ++i)
        if (a.messages[i].kind != b.messages[i].kind || encoded(a.messages[i]) != encoded(b.messages[i]))
            return false;
    return true;
}

Outcome decode_messages(const std::vector<std::string_view>& pieces)
{
    Board_message_decoder decoder(true);
    // Switched before the first byte is fed, so the whole input is read in the compact form.
    decoder.use_compact();
    Outcome outcome;
    outcome.malformed = !hexmarch::fuzz::feed_pieces(
        decoder, pieces, [&](const Board_message_decoder& d) { outcome.messages.push_back(d.message()); });
    return outcome;
}

bool within_rules(const Cell_delta& delta)
{
    const Compact_cell& c = delta.fields;
    // The index counts from 0, so board_records itself is already out of range; a mask bit outside
    // compact_fields fails too.
    return delta.index < board_records && (delta.mask & ~compact_fields) == 0 && c.owner >= -1 && c.owner <= 5 &&
           c.troops >= -256 && c.troops <= 25600 && c.is_base <= 1 && c.base_size >= 0 && c.base_size <= 25600 &&
           c.vectors <= 63 && c.height >= -25600 && c.height <= 25600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const hexmarch::fuzz::Split_input input = hexmarch::fuzz::split_input(data, size);
    const Outcome at_once = decode_messages({input.bytes});
    if (!same(decode_messages(input.pieces), at_once))
        std::abort();
    for (const Board_message& message : at_once.messages) {
        const std::size_t count = message.deltas.size();
        const bool board = message.kind == Board_message::Kind::new_board;
        const bool update = message.kind == Board_message::Kind::update;
        // Cells must arrive as deltas, never as records, and a shut-down or an extension line
        // carries none.
        if (!message.records.empty() || (board && count != board_records) || count > board_records ||
            (!board && !update && count != 0) || ((board || update) && !message.compact))
            std::abort();
        // In a whole board delta i must be cell i. An update may skip cells, but one it names must
        // have at least one mask bit set; a board's cell may have none.
        for (std::size_t i = 0; i < count; ++i)
            if (!within_rules(message.deltas[i]) || (board && message.deltas[i].index != i) ||
                (update && message.deltas[i].mask == 0))
                std::abort();
        // A fresh decoder reads the message alone, so it must decode without the ones before it.
        const Outcome again = decode_messages({encoded(message)});
        if (again.malformed || again.messages.size() != 1 || !same(again, Outcome{{message}, false}))
            std::abort();
    }
    return 0;
}
