#pragma once
// Where the client's board is drawn. The game model calls it for every cell
// that must be drawn (a whole board, a changed record, a revealed cell); the
// client's renderer implements it. The game model itself draws nothing.

#include <cstdint>

namespace hexmarch {

class Cell;

class Board_window {
public:
    virtual ~Board_window() = default;
    // Draws one cell as the local player sees it. May be called from the
    // server-link thread and the window thread at once; the implementation
    // holds the board's cells_lock while it reads the cell.
    virtual void draw_cell(const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side) = 0;
};

}  // namespace hexmarch
