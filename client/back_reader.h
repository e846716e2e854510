#pragma once
// The boards' connection read into the client's board: bytes as they come
// off the connection (the back connection, or the command connection after
// the answer to "connect" on one connection), decoded
// (protocol/board_message_decoder.h) and stored into the board, one message
// at a time; extension lines are messages too. No sockets: the network loop
// feeds it, and tells it when the connection ended. Used by one thread.

#include "common/peer_loss.h"
#include "game/board.h"
#include "protocol/board_message_decoder.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace hexmarch {

class Back_reader {
public:
    explicit Back_reader(Board& board);

    // Takes bytes up to the end of the next whole message, or all of them
    // when none ends among them. A whole message is stored into the board
    // at once (the switches and every cell for a new board, the changed
    // cells with their reveal for an update) and stays in message() until
    // the next call. Throws Exception "Data transmission sync lost" for
    // bytes that break the protocol.
    struct Step {
        std::size_t consumed = 0;
        bool whole = false;
    };
    Step take(std::string_view bytes);
    // From the next message on, boards and updates come in the compact
    // form: the server granted it.
    void use_compact() { decoder.use_compact(); }

    // The connection ended or failed, as how says: throws Sock_exception
    // "Lost socket IO stream" between messages, "Socket binary read failed"
    // inside one, with what the player is told beside the code (the code
    // itself is errno's, as the caller left it).
    [[noreturn]] void connection_ended(Peer_loss how) const;

    // At least how many bytes the message under way still needs; 1 between
    // messages.
    std::size_t bytes_to_come() const { return decoder.bytes_to_come(); }

    // The last message (an extension line's word and fields).
    const protocol::Board_message& message() const { return decoder.message(); }
    // The cells the last update changed or revealed, in drawing order.
    const std::vector<const Cell*>& touched() const { return touched_cells; }

private:
    Board& board;
    protocol::Board_message_decoder decoder;
    std::vector<const Cell*> touched_cells;
};

}  // namespace hexmarch
