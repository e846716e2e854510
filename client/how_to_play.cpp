/*
 * Holds the pages of the playing guide and sets up the little scene that goes with a page on a
 * real Board. A page is constant data: a title, a text and a few cells. stage_scene measures the
 * area those cells span, widens it by one cell, resets it to empty land, writes the page's cells
 * over it and returns the pixel area to show. Cells outside that area keep what they held.
 */
#include "client/how_to_play.h"

#include "game/board.h"

#include <algorithm>

namespace hexmarch {
namespace {

// Values for a scene cell's vector, which indexes Cell::vectors; a negative one sets no vector.
constexpr int none = -1;
constexpr int below = 1;
// The height of ordinary land, used both in the scenes and for the ground round them.
constexpr double plain = 20;

// A scene cell reads column, row, owner, troops, base, vector, height; owner -1 is nobody and the
// water cells have negative heights. The number after the cells is cell_count, which stage_scene
// trusts, so it has to change with the list.
constexpr std::array<Guide_page, 6> pages{{
    {"Colours and discs",
     "Each side has a colour. A disc on a cell is that side's troops: the bigger the disc, the more troops "
     "(up to 100). Green is land, lighter low and darker high; blue is water; grey is not yet explored. "
     "View > Outline cells by owner edges every held cell in its side's colour.",
     {{{2, 2, 0, 90, false, none, plain},
       {4, 2, 2, 45, false, none, 60},
       {6, 2, 4, 35, false, none, plain},
       {8, 2, -1, 0, false, none, -40}}},
     4},
    {"A base",
     "A black ring is a base: it grows troops for its side. Hold your bases and take the enemy's; a side "
     "with no cells left is out.",
     {{{3, 2, 0, 70, true, none, plain}, {3, 3, 0, 40, false, none, plain}}},
     2},
    {"A vector",
     "Troops flow along vectors, the thick lines, to the neighbouring cell; faster downhill. Right-click a "
     "cell of yours toward a neighbour for exactly one vector; left-click flips one, and a left click at the "
     "centre clears them all.",
     {{{3, 1, 0, 80, false, below, plain}, {3, 2, 0, 25, false, none, plain}}},
     2},
    {"A march",
     "Shift + left click lays a line of vectors toward the pointer, one cell every 2 seconds: troops march "
     "across empty land and take it.",
     {{{3, 1, 0, 80, false, below, plain}, {3, 2, 0, 40, false, below, plain}, {3, 3, 0, 10, false, below, plain},
       {3, 4, -1, 0, false, none, plain}}},
     4},
    {"An attack",
     "A vector into an enemy cell is an attack: your troops fight its troops, and a cell whose defenders "
     "are gone changes hands. Uphill attacks are weak. Key a over an enemy cell turns all your neighbouring "
     "cells on it.",
     {{{3, 1, 0, 90, false, below, plain}, {3, 2, 1, 50, false, none, plain}}},
     2},
    {"Fill and scuttle",
     "Key f over a full cell of yours fills the water along its first vector a little, to make a way "
     "across. Key s over your own base runs it down, so the enemy cannot take it.",
     {{{3, 1, 0, 100, false, below, plain}, {3, 2, -1, 0, false, none, -30}, {6, 1, 0, 60, true, none, plain}}},
     3},
}};

}  // namespace

std::span<const Guide_page> guide_pages()
{
    // The pages are constants that last as long as the program, so the span stays valid for any
    // caller.
    return pages;
}

Scene_area stage_scene(Board& board, const Guide_page& page)
{
    // The bounds start inside out, so that the first cell sets all four.
    int left = columns;
    int right = 0;
    int top = rows;
    int bottom = 0;
    for (int i = 0; i < page.cell_count; ++i) {
        const Scene_cell& at = page.cells[static_cast<std::size_t>(i)];
        left = std::min(left, at.column);
        right = std::max(right, at.column);
        top = std::min(top, at.row);
        bottom = std::max(bottom, at.row);
    }
    // A cell of plain land round the scene.
    left = std::max(0, left - 1);
    // Cut off at the board's edges. The first page has cells in columns 2 to 8 of row 2, so its
    // area is columns 1 to 9 and rows 1 to 3 where the board is that large.
    top = std::max(0, top - 1);
    right = std::min(columns - 1, right + 1);
    bottom = std::min(rows - 1, bottom + 1);
    // Clears whatever an earlier page left here, vectors included. It has to come before the
    // page's own cells are written, or it would wipe them.
    for (int column = left; column <= right; ++column)
        for (int row = top; row <= bottom; ++row) {
            Cell& cell = board.cell(column, row);
            cell.explored = true;
            cell.height = plain;
            cell.owner = -1;
            cell.troops = 0;
            cell.is_base = 0;
            cell.base_size = 0;
            cell.vectors = {};
        }
    for (int i = 0; i < page.cell_count; ++i) {
        const Scene_cell& at = page.cells[static_cast<std::size_t>(i)];
        Cell& cell = board.cell(at.column, at.row);
        cell.owner = at.owner;
        cell.troops = at.troops;
        cell.is_base = at.base ? 1 : 0;
        cell.base_size = at.base ? 100 : 0;
        cell.height = at.height;
        if (at.vector >= 0)
            cell.vectors[static_cast<std::size_t>(at.vector)] = true;
    }
    const Cell& first = board.cell(left, top);
    const Cell& last = board.cell(right, bottom);
    // Takes the higher of the first two columns' top cells, and below the lower of the last two
    // columns' bottom cells, so nothing is cut off where neighbouring columns are shifted against
    // each other. The inner min and max keep the second column inside the area when it is one
    // column wide.
    const Point top_left{first.x, std::min(first.y, board.cell(std::min(left + 1, right), top).y)};
    const Point bottom_right{last.x + cell_box + 1,
                             std::max(last.y, board.cell(std::max(right - 1, left), bottom).y) + cell_box + 1};
    // The second part is a width and height, not the bottom right corner.
    return {top_left, {bottom_right.x - top_left.x, bottom_right.y - top_left.y}};
}

}  // namespace hexmarch
