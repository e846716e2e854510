#pragma once
// Where the server link has the cells of one message drawn: the client's
// board picture, or a test's recorder.

#include <span>

namespace hexmarch {

class Cell;

class Board_window {
public:
    virtual ~Board_window() = default;
    // Draws the cells that one update changed or revealed, in order, as the
    // local player sees them (the board's switches and own side as they are
    // now), and has the window show them once. Called by the server-link
    // thread while the window thread may draw too; the implementation holds
    // the board's cells_lock while it reads a cell.
    virtual void draw_cells(std::span<const Cell* const> cells) = 0;
};

}  // namespace hexmarch
