/*
 * Checks the board's geometry against worked numbers: which cell a pixel falls in, where cells
 * sit, which cells adjoin, in which direction a pixel lies from a cell, and how distances round.
 * Tables of cases feed the parameterised tests, while the board-wide tests build a default board
 * and walk its cells. The lookups are also checked against each other: a cell's centre must lead
 * back to that cell, and a step to a neighbour must be undone by the opposite step.
 */
#include "game/board.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

using namespace hexmarch;

namespace {

struct Pixel_case {
    std::int32_t x, y;
    // Empty when the pixel lies on no cell, which can happen inside the board's rectangle too.
    std::optional<std::pair<int, int>> cell;  // (column, row)
};

class Pixel_to_cell : public ::testing::TestWithParam<Pixel_case> {};

TEST_P(Pixel_to_cell, FindsTheHexagonHoldingThePixel)
{
    auto board = std::make_unique<Board>();
    const Pixel_case& p = GetParam();
    const Cell* c = board->cell_at_pixel(p.x, p.y);
    if (!p.cell) {
        EXPECT_EQ(c, nullptr);
        return;
    }
    // Must stop the test on failure, because the next lines dereference c.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->column, p.cell->first);
    EXPECT_EQ(c->row, p.cell->second);
}

// Columns are 18 pixels apart and rows 24, with odd columns 12 lower. So x = 989 gives 989 / 18 =
// 54, the last column, and 990 gives 55, off the board. Likewise y = 683 is row 28 in column 0,
// but (683 - 12) / 24 = 27 in column 1.
INSTANTIATE_TEST_SUITE_P(Edges, Pixel_to_cell, ::testing::Values(
    Pixel_case{0, 0, std::nullopt},         // left of cell (0, 0)'s upper-left edge
    Pixel_case{12, 12, {{0, 0}}},
    Pixel_case{30, 24, {{1, 0}}},
    Pixel_case{990, 300, std::nullopt},     // column 55 by the division
    Pixel_case{995, 300, std::nullopt},
    Pixel_case{989, 300, {{54, 12}}},
    Pixel_case{30, 11, std::nullopt},       // odd column above its first cell
    Pixel_case{-1, 10, std::nullopt},
    Pixel_case{10, -1, std::nullopt},
    Pixel_case{23, 12, {{0, 0}}},           // right point handed back by the upper edge
    Pixel_case{24, 12, {{1, 0}}},
    Pixel_case{18, 35, {{0, 1}}},           // handed back by the lower edge, odd column: row + 1
    Pixel_case{37, 30, {{1, 0}}},           // handed back by the upper edge, even column: row - 1
    Pixel_case{36, 2, std::nullopt},        // would be row -1 of column 1
    Pixel_case{12, 671, {{0, 27}}},
    Pixel_case{12, 683, std::nullopt},      // row 28
    Pixel_case{30, 683, {{1, 27}}}));

TEST(Board, BuildsCellsAtTheirPositionsAllReset)
{
    auto board = std::make_unique<Board>();
    // Cells are 24 pixels each way: the last column starts at 972, and 972 + 24 = 996; the lowest
    // cells start at 660, and 660 + 24 = 684.
    EXPECT_EQ(board->size(), (Point{996, 684}));
    EXPECT_FALSE(board->attrition);
    EXPECT_TRUE(board->explore);
    for (int i = 0; i < cell_count; ++i) {
        const Cell& c = board->cells[i];
        ASSERT_EQ(c.index(), i);
        EXPECT_EQ(c.x, c.column * 18);
        EXPECT_EQ(c.y, c.row * 24 + (c.column % 2) * 12);
        EXPECT_EQ(c.owner, -1);
        EXPECT_FALSE(c.explored);  // explore on
        // The cell's own centre lies in its own hexagon.
        EXPECT_EQ(board->cell_at_pixel(c.centre().x, c.centre().y), &c);
    }
    EXPECT_EQ(board->cell(54, 27).x, 972);
    EXPECT_EQ(board->cell(54, 27).y, 648);
    EXPECT_EQ(board->cell(53, 27).y, 660);
}

// Expected (column, row) step by direction, for even and odd columns.
constexpr int even_steps[6][2] = {{1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
// Odd columns sit half a row lower, so a sideways step changes the row differently: direction 0
// leads from (1, 0) to (2, 1), but from (2, 0) to (3, 0).
constexpr int odd_steps[6][2] = {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, 0}};

TEST(Board, NeighboursEverywhereAndNoneOffTheEdge)
{
    auto board = std::make_unique<Board>();
    for (const Cell& c : board->cells) {
        for (int d = 0; d < 6; ++d) {
            const auto& step = c.column % 2 == 0 ? even_steps[d] : odd_steps[d];
            const int column = c.column + step[0];
            const int row = c.row + step[1];
            const Cell* n = board->neighbour(c.column, c.row, directions[d]);
            if (column < 0 || column >= columns || row < 0 || row >= rows) {
                EXPECT_EQ(n, nullptr) << c.column << "," << c.row << " d" << d;
                continue;
            }
            ASSERT_NE(n, nullptr) << c.column << "," << c.row << " d" << d;
            EXPECT_EQ(n, &board->cell(column, row));
            // Cell n may have the other column parity, so the way back uses the other step table.
            EXPECT_EQ(board->neighbour(n->column, n->row, opposite(directions[d])), &c);
        }
    }
}

struct Direction_case {
    std::int32_t dx, dy;
    int direction;  // index, -1 for none
};

class Direction_toward : public ::testing::TestWithParam<Direction_case> {};

TEST_P(Direction_toward, GivesTheSixtyDegreeSector)
{
    // A cell at (100, 200) has its centre at (112, 212), so dx and dy are offsets from the centre.
    Cell c;
    c.x = 100;
    c.y = 200;
    const Direction_case& p = GetParam();
    const std::optional<Direction> expected =
        p.direction < 0 ? std::nullopt : std::optional<Direction>(directions[p.direction]);
    EXPECT_EQ(c.direction_toward(112 + p.dx, 212 + p.dy), expected);
}

// Offsets of at most 3 on both axes give no direction. Beyond that, y grows downwards and sectors
// count clockwise from the right: 53 degrees is still sector 0, 68 is sector 1, and (1000, -1),
// just short of a full turn, is sector 5.
INSTANTIATE_TEST_SUITE_P(Cases, Direction_toward, ::testing::Values(
    Direction_case{3, -3, -1}, Direction_case{-3, 3, -1}, Direction_case{0, 0, -1},
    Direction_case{4, 0, 0},
    Direction_case{0, 4, 1},
    Direction_case{0, -4, 4},
    Direction_case{-4, 0, 2},  // 179.9999996 degrees with 3.14159266
    Direction_case{3, 4, 0}, Direction_case{2, 5, 1},  // 53 and 68 degrees
    Direction_case{18, 12, 0}, Direction_case{0, 24, 1}, Direction_case{-18, 12, 2},
    Direction_case{-18, -12, 3}, Direction_case{0, -24, 4}, Direction_case{18, -12, 5},
    Direction_case{1000, -1, 5}));

struct Distance_case {
    Point from;
    std::int32_t x, y, distance;
};

TEST(Point, DistanceIsTruncated)
{
    const Distance_case cases[] = {
        {{0, 0}, 3, 4, 5},  {{3, 4}, 0, 0, 5},     {{0, 0}, 1, 1, 1},  // 1.414
        {{7, 7}, 7, 7, 0},  {{-3, -4}, 0, 0, 5},  {{12, 12}, 261, 12, 249},
        {{0, 0}, 996, 684, 1208},  // 1208.3
    };
    for (const Distance_case& c : cases)
        EXPECT_EQ(c.from.distance(c.x, c.y), c.distance) << c.x << "," << c.y;
    EXPECT_EQ(Point{}, (Point{0, 0}));
}

}  // namespace
