#pragma once
// Help > How to play: a short guide of pages, each a few lines of text and
// a small scene of cells that the real renderer draws (client/renderer.h),
// so the pictures are what the board shows. Pure data and functions: the
// toolkit only draws the staged cells and lays the pages out.

#include "game/geometry.h"

#include <array>
#include <cstdint>
#include <span>

namespace hexmarch {

class Board;

// One cell of a scene, placed from the scene's first cell by steps.
struct Scene_cell {
    int column;
    int row;
    std::int32_t owner;  // -1: nobody's
    double troops;
    bool base;
    int vector;  // a direction's index, -1 for none
    double height;
};

struct Guide_page {
    const char* title;
    const char* text;
    std::array<Scene_cell, 6> cells;
    int cell_count;
};

std::span<const Guide_page> guide_pages();

// The scene's cells set on the board (explored, everything else on its
// columns and rows around plain low land), and the board pixels that show
// the scene with a cell's margin round it.
struct Scene_area {
    Point top_left;
    Point size;
};
Scene_area stage_scene(Board& board, const Guide_page& page);

}  // namespace hexmarch
