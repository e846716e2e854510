/*
 * Resets a cell and turns a clicked pixel into one of six directions, applied as a flow vector or
 * a march order. All three orders go through direction_toward; a click close to the centre gives
 * no direction, so it leaves the cell without vectors. Each order also sets changed, which puts
 * the cell in the next update.
 */
#include "game/cell.h"

#include <cmath>

namespace hexmarch {

void Cell::reset(bool explore)
{
    changed = false;
    explored = !explore;
    marching = false;
    revealed = false;
    vectors.fill(false);
    height = 0;
    troops = 0;
    base_size = 0;
    owner = -1;
    is_base = 0;
}

Point Cell::centre() const
{
    return {x + cell_box / 2, y + cell_box / 2};
}

std::optional<Direction> Cell::direction_toward(std::int32_t px, std::int32_t py) const
{
    // 64-bit so that a far-off pixel cannot overflow the offset.
    const std::int64_t dx = std::int64_t{px} - (x + cell_box / 2);
    const std::int64_t dy = std::int64_t{py} - (y + cell_box / 2);
    if (dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3)
        return std::nullopt;
    // This constant, not pi: 4 px straight left comes to 179.9999996 degrees,
    // which is direction 2 and not 3.
    double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * (180 / 3.14159266);
    // Pixel y grows downward, so angles run clockwise from the right and each 60 degrees is one
    // direction: the neighbour at offset (18, 12) lies at 33.7 degrees, index 0; the one at (0,
    // -24) at -90, wrapped to 270, index 4.
    if (angle < 0)
        angle += 360;
    // Whole pixels never come to 360 degrees; the wrap keeps the index in
    // range all the same.
    return directions[static_cast<int>(angle * (1.0 / 60)) % 6];
}

void Cell::clear_vectors()
{
    changed = true;
    vectors.fill(false);
}

std::optional<Direction> Cell::first_vector() const
{
    for (const Direction d : directions)
        if (vectors[index_of(d)])
            return d;
    return std::nullopt;
}

void Cell::toggle_vector(std::int32_t px, std::int32_t py)
{
    marching = false;
    const std::optional<Direction> d = direction_toward(px, py);
    if (!d) {
        clear_vectors();
        return;
    }
    vectors[index_of(*d)] = !vectors[index_of(*d)];
    changed = true;
}

void Cell::set_vector(std::int32_t px, std::int32_t py)
{
    marching = false;
    const std::optional<Direction> d = direction_toward(px, py);
    // Sets changed as well, so the vector stored below needs no flag of its own.
    clear_vectors();
    if (d)
        vectors[index_of(*d)] = true;
}

void Cell::start_march(std::int32_t px, std::int32_t py)
{
    clear_vectors();
    if (const std::optional<Direction> d = direction_toward(px, py)) {
        march_direction = *d;
        // The timer may still hold an earlier order's value, as reset keeps it.
        march_timer = 0;
        marching = true;
    }
}

void Cell::copy_state(const Cell& other)
{
    column = other.column;
    row = other.row;
    owner = other.owner;
    is_base = other.is_base;
    troops = other.troops;
    height = other.height;
    base_size = other.base_size;
    x = other.x;
    y = other.y;
    vectors = other.vectors;
}

}  // namespace hexmarch
