#pragma once
// Fixed shape of the board and the six hexagonal directions.

#include <array>
#include <cstdint>

namespace hexmarch {

inline constexpr int columns = 55;
inline constexpr int rows = 28;
inline constexpr int cell_count = columns * rows;  // 1540, row-major
inline constexpr int sides = 6;
inline constexpr int column_pitch = 18;
inline constexpr int row_pitch = 24;
inline constexpr int odd_column_shift = 12;  // odd columns sit lower
inline constexpr int cell_box = 24;
inline constexpr int picture_width = columns * column_pitch + 6;  // 996
inline constexpr int picture_height = rows * row_pitch + 12;      // 684

// A pixel position or a size.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    // trunc(sqrt(a*a + b*b)) with the squares summed in int32.
    std::int32_t distance(std::int32_t to_x, std::int32_t to_y) const;

    friend bool operator==(const Point&, const Point&) = default;
};

// Offset of the neighbour's centre from a cell's centre, by direction 0..5
// (0 lower right, 1 below, 2 lower left, 3 upper left, 4 above, 5 upper right).
inline constexpr std::array<Point, 6> neighbour_offsets{{
    {18, 12}, {0, 24}, {-18, 12}, {-18, -12}, {0, -24}, {18, -12},
}};

// The direction that points back, by direction.
inline constexpr std::array<int, 6> opposite_direction{3, 4, 5, 0, 1, 2};

}  // namespace hexmarch
