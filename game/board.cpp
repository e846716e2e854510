/*
 * Turns pixels into cells and finds each cell's neighbours. One lookup picks a column and row by
 * division, then corrects for the slanted left edges. Both cell_at_pixel and the neighbour table
 * use it, the table by probing around each cell's centre, so the two agree on the board's shape.
 */
#include "game/board.h"

namespace hexmarch {

Board::Board()
{
    for (int i = 0; i < cell_count; ++i) {
        Cell& c = cells[i];
        c.column = i % columns;
        c.row = i / columns;
        const Point origin = cell_origin(c.column, c.row);
        c.x = origin.x;
        c.y = origin.y;
        c.reset(true);
    }
}

namespace {

// Board index of the cell whose hexagon holds the pixel, or -1.
constexpr int index_at_pixel(std::int32_t px, std::int32_t py)
{
    if (px < 0 || py < 0)
        return -1;
    int column = px / column_pitch;
    const bool odd = column % 2 == 1;
    if (odd && py < odd_column_shift)
        return -1;
    int row = odd ? (py - odd_column_shift) / row_pitch : py / row_pitch;
    if (column >= columns || row >= rows)
        return -1;

    const int dx = px - column * column_pitch;
    const int dy = py - (row * row_pitch + (odd ? odd_column_shift : 0));
    // The slanted left edges hand the pixel to the column on the left; dy is
    // never negative, so halving by integer division truncates as required.
    if (dy < 12) {
        // At dy 0 the first 6 pixels go left, at dy 11 only the first.
        if (dx < 6 - dy / 2) {
            --column;
            // Odd columns sit lower, so only an even column's upper left neighbour is a row up.
            if (!odd)
                --row;
        }
    } else if (dx < (dy - 12) / 2) {
        --column;
        if (odd)
            ++row;
    }
    // The step left can leave the board, as from column 0 or the last row of an odd column.
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return -1;
    return row * columns + column;
}

constexpr std::array<std::array<std::int16_t, 6>, cell_count> neighbour_table()
{
    std::array<std::array<std::int16_t, 6>, cell_count> table{};
    for (int i = 0; i < cell_count; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        const int centre_x = column * column_pitch + cell_box / 2;
        const int centre_y = row * row_pitch + (column % 2 == 1 ? odd_column_shift : 0) + cell_box / 2;
        for (int d = 0; d < 6; ++d)
            table[i][d] = static_cast<std::int16_t>(
                index_at_pixel(centre_x + neighbour_offsets[d].x, centre_y + neighbour_offsets[d].y));
    }
    return table;
}

}  // namespace

// Filled at compile time, so it is ready before any static Board.
constinit const std::array<std::array<std::int16_t, 6>, cell_count> Board::neighbour_indices = neighbour_table();

Cell* Board::cell_at_pixel(std::int32_t px, std::int32_t py)
{
    const int i = index_at_pixel(px, py);
    return i < 0 ? nullptr : &cells[i];
}

}  // namespace hexmarch
