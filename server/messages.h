#pragma once
// The server's messages on a back connection. Each is encoded whole
// (protocol/encode.h) and written in one go; the result says whether it
// reached the connection. A gone peer shows up as a failed write. A message not written within limit
// (a peer that reads too slowly or not at all) fails too: the game lock is
// held while it goes out.

#include "common/socket.h"
#include "game/board.h"

#include <chrono>

namespace hexmarch {

// "new-board" and the whole board.
bool send_whole_board(Socket& back_connection, const Board& board, std::chrono::milliseconds limit);
// "update-board" and the changed cells.
bool send_update(Socket& back_connection, const Board& board, std::chrono::milliseconds limit);
bool send_shut_down(Socket& back_connection, std::chrono::milliseconds limit);

}  // namespace hexmarch
