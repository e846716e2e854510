#pragma once
// The board renderer: one cell drawn onto a Drawing_surface as the local
// player sees it (draw_cell). Terrain colour, troops as a disc in the side's
// colour, vectors as thick lines with a black tick on the disc, a base as a
// black ring. The renderer keeps no state:
// every draw recomputes everything from the cell.

#include "client/drawing_surface.h"
#include "game/board.h"
#include "game/cell.h"
#include "game/geometry.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace hexmarch {

// The window's own choices on top of what the board says; the default
// draws exactly the cell as it is.
struct Cell_look {
    bool outline_owners = false;  // a held cell's hexagon edged in its side's colour
    bool reveal_all = false;      // unexplored cells drawn as explored (the game is over)
    friend bool operator==(const Cell_look&, const Cell_look&) = default;
};

// Draws the cell as the player of own_side sees it; with hide_enemy_vectors
// the vectors of enemy cells without troops stay hidden. The caller holds
// whatever lock guards the cell.
void draw_cell(Drawing_surface& surface, const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side,
               const Cell_look& look = {});

inline const Cell& cell_of(const Cell& cell) { return cell; }
inline const Cell& cell_of(const Cell* cell) { return *cell; }

// Draws the cells (the board's own, or pointers to them) in order as the
// board's own side sees them now, each on the fresh surface that
// fresh_surface() makes, as a fresh drawing context would be: the switches
// are read once, each cell under the board's cells_lock.
template <class Cells, class Fresh_surface>
void draw_cells_as_seen(const Board& board, const Cells& cells, Fresh_surface fresh_surface,
                        const Cell_look& look = {})
{
    bool hide = false;
    std::int32_t side = 0;
    {
        // The link thread rewrites the switches with a new board.
        const std::lock_guard cells_guard(board.cells_lock);
        hide = board.hide_enemy_vectors;
        side = board.own_side;
    }
    for (const auto& item : cells) {
        const Cell& cell = cell_of(item);
        auto surface = fresh_surface();
        const std::lock_guard cells_guard(board.cells_lock);
        draw_cell(surface, cell, hide, side, look);
    }
}

// Corners relative to the cell's (x, y); the first is repeated at the end.
inline constexpr std::array<Point, 7> hexagon_outline{{
    {6, 0}, {18, 0}, {24, 12}, {18, 24}, {6, 24}, {0, 12}, {6, 0},
}};

// The owner's edge: two rings just inside the black outline, so that a
// neighbour drawn later, which redraws the shared sides, leaves them whole.
inline constexpr std::array<Point, 7> owner_ring_outer{{
    {7, 1}, {17, 1}, {22, 12}, {17, 23}, {7, 23}, {2, 12}, {7, 1},
}};
inline constexpr std::array<Point, 7> owner_ring_inner{{
    {8, 2}, {16, 2}, {21, 12}, {16, 22}, {8, 22}, {3, 12}, {8, 2},
}};

// End of a vector line relative to the centre of a cell with troops, by
// direction: the midpoint of the side shared with that neighbour.
inline constexpr std::array<Point, 6> vector_ends{{
    {9, 6}, {0, 12}, {-9, 6}, {-9, -6}, {0, -12}, {9, -6},
}};

// By side 0..5.
inline constexpr std::array<Colour, 6> side_colours{{
    {255, 50, 50},
    {255, 50, 255},
    {255, 255, 255},
    {255, 255, 0},
    {100, 255, 100},
    {150, 150, 255},
}};

inline constexpr Colour unexplored_grey{128, 128, 128};
inline constexpr Colour black{0, 0, 0};

// Terrain: b = |trunc(height * terrain_scale * terrain_span)|; the far
// colour channel fades by b * terrain_fade, land's red grows by b * land_red.
inline constexpr double terrain_scale = 0.01;
inline constexpr double terrain_span = 225;
inline constexpr double terrain_fade = 0.7;
inline constexpr double land_red = 0.5;

// Disc diameter trunc(troops * troop_scale * disc_span), made odd.
inline constexpr double troop_scale = 0.01;
inline constexpr double disc_span = 16;

// Ring diameter trunc(base_size * base_ring_factor).
inline constexpr double base_ring_factor = 0.21;

// The ticks' angles, in degrees from +x toward +y (down), for direction 0
// and then each next one.
inline constexpr double first_vector_angle = 30;
inline constexpr double vector_angle_step = 60;
// 3.1415925 / 180, kept as it always was: the ticks' pixels depend on it.
inline constexpr double degrees_to_radians = 0.017453291666666666;

// A solid pen selected for as long as the object lives; the pen it replaced
// is selected back when it goes.
class Pen {
public:
    Pen(Drawing_surface& surface, Colour colour, int width);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

private:
    Drawing_surface& surface;
    Pen_style previous;
};

// A solid brush, the same way.
class Brush {
public:
    Brush(Drawing_surface& surface, Colour colour);
    ~Brush();
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

private:
    Drawing_surface& surface;
    Brush_style previous;
};

// The circle of the diameter around (cx, cy) with the current pen and
// brush: box from cx - diameter / 2 to cx - diameter / 2 + diameter.
void draw_circle(Drawing_surface& surface, std::int32_t cx, std::int32_t cy, std::int32_t diameter);

}  // namespace hexmarch
