#pragma once
// Who is out and who has won, watched over one game. The server feeds it
// its board after every tick (under the game lock, like any use of the
// board); the match harness does the same on its own boards.
//
// A side holds a cell when it owns it with troops in it or a base on it: an
// empty cell left behind keeps its owner until someone walks in, but nobody
// can give an order from it, so it does not keep a side in the game.

#include "game/geometry.h"

#include <array>
#include <vector>

namespace hexmarch {

class Board;

struct End_events {
    std::vector<int> out;  // sides that hold nothing since this look, having held cells
    int winner = -1;       // set once, at the look that finds one side alone
};

class Game_end {
public:
    // Forgets the previous game.
    void reset();
    // Looks at the board after a tick and says what changed since the last look.
    End_events observe(const Board& board);

    bool held_cells(int side) const { return held_ever[side]; }
    bool is_out(int side) const { return out[side]; }
    int winner() const { return won; }

private:
    std::array<bool, sides> held_ever{};
    std::array<bool, sides> out{};
    int won = -1;
};

// Whether the side holds the cell in the sense above.
bool holds(int side, int owner, double troops, int is_base);

}  // namespace hexmarch
