#pragma once
// Who is out and who has won, watched over one game. The server feeds it
// its board after every tick (under the game lock, like any use of the
// board); the match harness does the same on its own boards.
//
// A side holds a cell when it owns it with troops in it or a base on it: an
// empty cell left behind keeps its owner until someone walks in, but nobody
// can give an order from it, so it does not keep a side in the game.
//
// Every game ends: at the time limit (game time, from the start) the side
// holding the most cells wins; between equal counts the one with more
// troops, then the lower side.

#include "game/geometry.h"

#include <array>
#include <vector>

namespace hexmarch {

class Board;

inline constexpr double default_time_limit_seconds = 30 * 60;

struct End_events {
    std::vector<int> out;  // sides that hold nothing since this look, having held cells
    int winner = -1;       // set once, at the look that finds one side alone or the time up
    bool time_up = false;  // with winner: it won at the time limit, holding the most cells
};

class Game_end {
public:
    // Forgets the previous game; the time limit stays. 0 seconds: none.
    void reset();
    void set_time_limit(double seconds) { limit_seconds = seconds; }
    double time_limit() const { return limit_seconds; }
    // Looks at the board after a tick, game_seconds into the game, and says
    // what changed since the last look.
    End_events observe(const Board& board, double game_seconds = 0);

    bool held_cells(int side) const { return held_ever[side]; }
    bool is_out(int side) const { return out[side]; }
    int winner() const { return won; }
    bool won_at_time_limit() const { return time_up; }

private:
    std::array<bool, sides> held_ever{};
    std::array<bool, sides> out{};
    int won = -1;
    bool time_up = false;
    double limit_seconds = default_time_limit_seconds;
};

// Whether the side holds the cell in the sense above.
bool holds(int side, int owner, double troops, int is_base);

}  // namespace hexmarch
