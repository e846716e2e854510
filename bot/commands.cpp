#include "bot/commands.h"

#include "game/cell.h"

#include <array>

namespace hexmarch {
namespace {

// A third of the way to each neighbour's centre: inside the hexagon, more
// than 3 pixels from the centre, and within the direction's 60 degrees.
constexpr std::array<Point, 6> inside_offsets{{{6, 4}, {0, 8}, {-6, 4}, {-6, -4}, {0, -8}, {6, -4}}};

}  // namespace

Point centre_pixel(const Cell& cell) { return cell.centre(); }

Point pixel_toward(const Cell& cell, int direction)
{
    const Point c = cell.centre();
    return {c.x + inside_offsets[direction].x, c.y + inside_offsets[direction].y};
}

}  // namespace hexmarch
