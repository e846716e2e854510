#pragma once
// The side panel's rows: every side the window has seen in play, with its
// colour, its player's name, its cells, troops and bases, and whether it is
// out or has left; the player's own side marked. While exploring hides the
// board, the other sides' figures are not shown (the window has them, the
// player may not see them); once the board is revealed they are. Pure
// functions; side_figures takes the board's cells_lock.

#include "client/drawing_surface.h"
#include "client/game_status.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hexmarch {

class Board;

struct Side_figures {
    int cells = 0;  // held as the end of a game counts them
    double troops = 0;
    int bases = 0;
};

std::array<Side_figures, sides> side_figures(const Board& board);

struct Side_row {
    std::int32_t side = 0;
    Colour colour;
    std::string colour_name;  // "Red"
    std::string name;         // the player's
    bool own = false;
    bool figures_shown = false;
    std::string cells;   // "40", or "" when not shown
    std::string troops;  // "1234"
    std::string bases;   // "2"
    std::string state;   // "out", "left", "winner", "held by the computer", "away" or ""
};

// hidden_by_fog: exploring is on and the board is not revealed.
std::vector<Side_row> side_rows(const Status_facts& facts, const std::array<Side_figures, sides>& figures,
                                bool hidden_by_fog);

// What a row says: "Red: Ann (you)", then "40 cells, 1234 troops, 2 bases,
// out" or "figures hidden by the fog".
std::string side_row_heading(const Side_row& row);
std::string side_row_figures(const Side_row& row);
// The rows would be shown alike.
bool same_side_rows(const std::vector<Side_row>& a, const std::vector<Side_row>& b);

}  // namespace hexmarch
