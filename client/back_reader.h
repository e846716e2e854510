#pragma once
// The back connection read into the client's board: bytes as they come off
// the connection, decoded (protocol/board_message_decoder.h) and stored into
// the board, one message per call; extension lines are messages too. Used
// by the server-link thread alone.

#include "game/board.h"
#include "protocol/board_message_decoder.h"

#include <array>
#include <vector>

namespace hexmarch {

class Connection;

class Back_reader {
public:
    Back_reader(Connection& connection, Board& board);

    // Waits for the next whole message and stores it into the board (the
    // switches and every cell for a new board, the changed cells with their
    // reveal for an update); returns what it was. Throws Sock_exception
    // "Lost socket IO stream" when the connection ends or fails between
    // messages, "Socket binary read failed" inside one, and Exception "Data
    // transmission sync lost" for bytes that break the protocol.
    protocol::Board_message::Kind next();
    // From the next message on, boards and updates come in the compact
    // form: the server granted it.
    void use_compact() { decoder.use_compact(); }

    // The last message (an extension line's word and fields).
    const protocol::Board_message& message() const { return decoder.message(); }
    // The cells the last update changed or revealed, in drawing order.
    const std::vector<const Cell*>& touched() const { return touched_cells; }

private:
    Connection& connection;
    Board& board;
    protocol::Board_message_decoder decoder;
    std::array<char, 64 * 1024> buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<const Cell*> touched_cells;
};

}  // namespace hexmarch
