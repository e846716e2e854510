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

// Toward one of a cell's six neighbours, in the order of a cell's vectors
// and of the records (index 0..5).
enum class Direction : std::uint8_t { lower_right, below, lower_left, upper_left, above, upper_right };

// Every direction, by index.
inline constexpr std::array<Direction, 6> directions{
    Direction::lower_right, Direction::below,  Direction::lower_left,
    Direction::upper_left,  Direction::above,  Direction::upper_right,
};

// Its place among a cell's vectors.
constexpr int index_of(Direction direction)
{
    return static_cast<int>(direction);
}

// The direction that points back.
constexpr Direction opposite(Direction direction)
{
    return directions[(index_of(direction) + 3) % 6];
}

// Top-left corner of the cell's box: every cell's fixed x and y.
constexpr Point cell_origin(std::int32_t column, std::int32_t row)
{
    return {column * column_pitch, row * row_pitch + (column % 2 == 1 ? odd_column_shift : 0)};
}

// Offset of the neighbour's centre from a cell's centre, by direction index.
inline constexpr std::array<Point, 6> neighbour_offsets{{
    {18, 12}, {0, 24}, {-18, 12}, {-18, -12}, {0, -24}, {18, -12},
}};

}  // namespace hexmarch
