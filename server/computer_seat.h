#pragma once
// The computer player's brain (bot/brain.h) holding a side inside the
// server while its player is away. It sees what that player's client would
// see: a view of its own (game/player_view.h) encodes the board for it, and
// a board copy of its own reads those messages as a client stores them, fog
// and reveal included. Its presses act on the game board as the side's
// mouse and key commands.
//
// Made and dropped on the network loop under the game lock. A step has
// three parts so that the brain thinks without the lock: see (under it),
// think (without it, on the loop) and act (under it again).

#include "bot/brain.h"
#include "game/board.h"
#include "game/player_view.h"
#include "protocol/board_message_decoder.h"

#include <vector>

namespace hexmarch {

class Computer_seat {
public:
    // Starts from the whole board as it stands.
    Computer_seat(int side, int level, const Board& board, const Board_records& records);

    // One brain step, once per tick: the update of the side's view, then
    // this tick's presses applied to the board. The records are the
    // board's as the tick's update took them.
    void play(Board& board, const Board_records& records);
    // The same in its parts: the view's update of this tick; the presses
    // it leads to; the presses acted on the board as the side's commands.
    std::string see(const Board& board, const Board_records& records);
    std::vector<Player_command> think(const std::string& update);
    void act(Board& board, const std::vector<Player_command>& presses) const;

    int side() const { return own_side; }
    int level() const { return brain.level; }

private:
    void read(const std::string& message);

    int own_side;
    Player_view view;
    Board seen;
    protocol::Board_message_decoder decoder;
    Brain_state brain;
    std::vector<const Cell*> touched;
};

}  // namespace hexmarch
