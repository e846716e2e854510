#include "bot/commands.h"

#include "game/cell.h"

#include <array>

namespace hexmarch {
namespace {

// Toward each neighbour, inside the cell box of this column and the
// hexagon, more than 3 pixels from the centre, within the direction.s 60 degrees.
constexpr std::array<Point, 6> inside_offsets{{{4, 2}, {0, 6}, {-4, 2}, {-4, -2}, {0, -6}, {4, -2}}};

}  // namespace

Point centre_pixel(const Cell& cell) { return cell.centre(); }

Point pixel_toward(const Cell& cell, int direction)
{
    const Point c = cell.centre();
    return {c.x + inside_offsets[direction].x, c.y + inside_offsets[direction].y};
}

}  // namespace hexmarch
