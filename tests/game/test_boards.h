#pragma once
// Boards for the game model's tests, and the random sources they use.

#include "game/board.h"
#include "game/random.h"
#include "tests/support/scripted_random.h"
#include "tests/support/seeded_random.h"

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace hexmarch::testing {

// A level board of land with every random draw forced to 0 (so each flow
// starts at direction 0), as the constructor leaves it.
struct Flat_board {
    Scripted_random draws{{0}};
    std::unique_ptr<Board> board = std::make_unique<Board>();

    Flat_board() { board->set_random_source(draws); }
    Board& operator*() { return *board; }
    Board* operator->() { return board.get(); }

    // Gives the cell at (column, row) to the side with troops.
    Cell& hold(int column, int row, int side, double troops)
    {
        Cell& c = board->cell(column, row);
        c.owner = side;
        c.troops = troops;
        return c;
    }
};

inline bool any_cell_changed(const Board& board)
{
    for (const Cell& c : board.cells)
        if (c.changed)
            return true;
    return false;
}

}  // namespace hexmarch::testing
