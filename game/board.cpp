#include "game/board.h"

#include "game/board_window.h"

namespace hexmarch {

Board::Board() : random_source(&default_random_source())
{
    for (int i = 0; i < cell_count; ++i) {
        Cell& c = cells[i];
        c.column = i % columns;
        c.row = i / columns;
        c.x = c.column * column_pitch;
        c.y = c.row * row_pitch + (c.column % 2 == 1 ? odd_column_shift : 0);
        c.reset(true);
    }
}

Cell* Board::cell_at_pixel(std::int32_t px, std::int32_t py)
{
    if (px < 0 || py < 0)
        return nullptr;
    int column = px / column_pitch;
    const bool odd = column % 2 == 1;
    if (odd && py < odd_column_shift)
        return nullptr;
    int row = odd ? (py - odd_column_shift) / row_pitch : py / row_pitch;
    if (column >= columns || row >= rows)
        return nullptr;

    const Cell& candidate = cell(column, row);
    const int dx = px - candidate.x;
    const int dy = py - candidate.y;
    // The slanted left edges hand the pixel to the column on the left; dy is
    // never negative, so halving by integer division truncates as required.
    if (dy < 12) {
        if (dx < 6 - dy / 2) {
            --column;
            if (!odd)
                --row;
        }
    } else if (dx < (dy - 12) / 2) {
        --column;
        if (odd)
            ++row;
    }
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return nullptr;
    return &cell(column, row);
}

Cell* Board::neighbour(int column, int row, int direction)
{
    const Point centre = cell(column, row).centre();
    const Point offset = neighbour_offsets[direction];
    return cell_at_pixel(centre.x + offset.x, centre.y + offset.y);
}

void Board::draw() const
{
    // No cells_lock here: the window takes it for each cell it draws.
    if (window == nullptr)
        return;
    for (const Cell& c : cells)
        c.draw(*window, hide_enemy_vectors, own_side);
}

Random_source& default_random_source()
{
    static Clock_seeded_random source;
    return source;
}

}  // namespace hexmarch
