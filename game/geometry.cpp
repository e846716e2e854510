/*
 * Gives the straight-line pixel distance between two points, cut to a whole number: offsets 10 and
 * 10 give 14.
 */
#include "game/geometry.h"

#include <cmath>
#include <cstdlib>

namespace hexmarch {

std::int32_t Point::distance(std::int32_t to_x, std::int32_t to_y) const
{
    const std::int32_t a = std::abs(x - to_x);
    const std::int32_t b = std::abs(y - to_y);
    return static_cast<std::int32_t>(std::sqrt(static_cast<double>(a * a + b * b)));
}

}  // namespace hexmarch
