/*
 * Checks the operations of a single cell and the two sets that hold cells. The vector and march
 * orders take a pixel position, and its offset from the cell's centre chooses the direction, with
 * a small area round the centre meaning "none". The sets matter through their order: fights and
 * sweeps give repeatable results only if iteration follows the board index.
 */
#include "game/board.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace hexmarch;

namespace {

using Vectors = std::array<bool, 6>;

// A cell at (100, 200), centre (112, 212).
Cell placed_cell()
{
    Cell c;
    c.x = 100;
    c.y = 200;
    return c;
}

// The march timer and direction survive a reset, which is harmless because marching is cleared and
// start_march sets both again. The argument tells whether the map has to be explored: true leaves
// the cell unexplored, false reveals it.
TEST(Cell, ResetKeepsPositionAndMarchOrderFields)
{
    Cell c = placed_cell();
    c.column = 5;
    c.row = 8;
    c.changed = c.marching = c.revealed = true;
    c.vectors = {true, true, true, true, true, true};
    c.height = -7;
    c.troops = 40;
    c.base_size = 100;
    c.owner = 3;
    c.is_base = 1;
    c.march_timer = 1.5;
    c.march_direction = Direction::above;

    c.reset(false);
    EXPECT_FALSE(c.changed);
    EXPECT_TRUE(c.explored);
    EXPECT_FALSE(c.marching);
    EXPECT_FALSE(c.revealed);
    EXPECT_EQ(c.vectors, Vectors{});
    EXPECT_EQ(c.height, 0);
    EXPECT_EQ(c.troops, 0);
    EXPECT_EQ(c.base_size, 0);
    EXPECT_EQ(c.owner, -1);
    EXPECT_EQ(c.is_base, 0);
    EXPECT_EQ(c.march_timer, 1.5);
    EXPECT_EQ(c.march_direction, Direction::above);
    EXPECT_EQ(c.column, 5);
    EXPECT_EQ(c.row, 8);
    EXPECT_EQ(c.x, 100);
    EXPECT_EQ(c.y, 200);

    c.reset(true);
    EXPECT_FALSE(c.explored);
}

TEST(Cell, ClearAndFirstVector)
{
    Cell c;
    EXPECT_EQ(c.first_vector(), std::nullopt);
    c.vectors = {false, false, true, false, true, false};
    EXPECT_EQ(c.first_vector(), Direction::lower_left);
    c.vectors[2] = false;
    EXPECT_EQ(c.first_vector(), Direction::above);
    c.changed = false;
    c.clear_vectors();
    EXPECT_TRUE(c.changed);
    EXPECT_EQ(c.vectors, Vectors{});
}

// The click is 18 right and 12 down from the centre, which selects direction 0. The toggle touches
// that vector alone, so direction 4 stays set until the click near the centre.
TEST(Cell, ToggleFlipsTheVectorAndCancelsTheMarch)
{
    Cell c = placed_cell();
    c.vectors[4] = true;
    c.marching = true;
    c.toggle_vector(130, 224);  // direction 0
    EXPECT_EQ(c.vectors, (Vectors{true, false, false, false, true, false}));
    EXPECT_TRUE(c.changed);
    EXPECT_FALSE(c.marching);

    c.changed = false;
    c.toggle_vector(130, 224);
    EXPECT_EQ(c.vectors, (Vectors{false, false, false, false, true, false}));
    EXPECT_TRUE(c.changed);

    c.toggle_vector(114, 210);  // near the centre: all cleared
    EXPECT_EQ(c.vectors, Vectors{});
}

TEST(Cell, SetVectorLeavesAtMostOne)
{
    Cell c = placed_cell();
    c.vectors = {true, true, false, false, false, true};
    c.marching = true;
    c.set_vector(112, 188);  // above: direction 4
    EXPECT_EQ(c.vectors, (Vectors{false, false, false, false, true, false}));
    EXPECT_TRUE(c.changed);
    EXPECT_FALSE(c.marching);

    // The offset is (3, -3), which still counts as the centre, so no vector is left.
    c.set_vector(115, 209);  // within 3 pixels
    EXPECT_EQ(c.vectors, Vectors{});
}

// A new order gets a timer of 0, so it is due at the next march step instead of waiting out the
// old 1.2. A click at the centre clears the vectors but gives no order, leaving a running one with
// its direction and timer.
TEST(Cell, StartMarchClearsVectorsAndGivesTheOrder)
{
    Cell c = placed_cell();
    c.vectors = {true, false, true, false, false, false};
    c.march_timer = 1.2;
    c.start_march(94, 224);  // lower left: direction 2
    EXPECT_EQ(c.vectors, Vectors{});
    EXPECT_TRUE(c.changed);
    EXPECT_TRUE(c.marching);
    EXPECT_EQ(c.march_direction, Direction::lower_left);
    EXPECT_EQ(c.march_timer, 0);

    // Near the centre an existing order goes on as it was.
    c.march_timer = 0.8;
    c.vectors[5] = true;
    c.start_march(112, 212);
    EXPECT_EQ(c.vectors, Vectors{});
    EXPECT_TRUE(c.marching);
    EXPECT_EQ(c.march_direction, Direction::lower_left);
    EXPECT_EQ(c.march_timer, 0.8);
}

// Every source field differs from its default, so a field that is copied by mistake, or left out,
// shows up. Flags and march fields of the target keep their own values.
TEST(Cell, CopyStateTakesTheRecordFieldsOnly)
{
    Cell from;
    from.column = 7;
    from.row = 9;
    from.owner = 2;
    from.is_base = 1;
    from.troops = 33.5;
    from.height = -12.25;
    from.base_size = 90;
    from.x = 126;
    from.y = 228;
    from.vectors = {false, true, false, false, false, true};
    from.changed = from.explored = from.revealed = from.marching = true;
    from.march_timer = 1.5;
    from.march_direction = Direction::upper_left;

    Cell to;
    to.copy_state(from);
    EXPECT_EQ(to.column, 7);
    EXPECT_EQ(to.row, 9);
    EXPECT_EQ(to.owner, 2);
    EXPECT_EQ(to.is_base, 1);
    EXPECT_EQ(to.troops, 33.5);
    EXPECT_EQ(to.height, -12.25);
    EXPECT_EQ(to.base_size, 90);
    EXPECT_EQ(to.x, 126);
    EXPECT_EQ(to.y, 228);
    EXPECT_EQ(to.vectors, from.vectors);
    EXPECT_FALSE(to.changed);
    EXPECT_FALSE(to.explored);
    EXPECT_FALSE(to.revealed);
    EXPECT_FALSE(to.marching);
    EXPECT_EQ(to.march_timer, 0);
    EXPECT_EQ(to.march_direction, Direction::lower_right);
}

// Directions 5 down to 0 do not follow index order, and each neighbour is inserted twice, so both
// sorting and the removal of repeats are needed to match.
TEST(Cell_sets, AttackersKeepBoardIndexOrderWithoutRepeats)
{
    auto board = std::make_unique<Board>();
    // Every neighbour of an even and of an odd column, inserted highest first.
    for (int column : {10, 11}) {
        Attackers set;
        std::vector<int> expected;
        for (int d = 5; d >= 0; --d) {
            Cell* n = board->neighbour(column, 10, directions[d]);
            set.insert(n);
            set.insert(n);
            expected.push_back(n->index());
        }
        std::sort(expected.begin(), expected.end());
        std::vector<int> order;
        for (const Cell* c : set)
            order.push_back(c->index());
        EXPECT_EQ(order, expected) << "column " << column;
    }
    // The index is row x 55 + column: (4, 1) gives 59, (2, 2) gives 112 and (3, 2) gives 113,
    // listed once although named twice.
    Attackers listed{&board->cell(3, 2), &board->cell(4, 1), &board->cell(2, 2), &board->cell(3, 2)};
    std::vector<int> order;
    for (const Cell* c : listed)
        order.push_back(c->index());
    EXPECT_EQ(order, (std::vector<int>{59, 112, 113}));
}

// 0 and 1539 are the first and last index of the 55 x 28 board, and 63 and 64 lie on either side
// of a 64-bit boundary. The second 64 adds nothing, so the size is 5.
TEST(Cell_sets, IndexSetVisitsInAscendingOrder)
{
    Index_set set;
    EXPECT_TRUE(set.empty());
    for (int i : {1539, 0, 64, 63, 700, 64})
        set.insert(i);
    std::vector<int> order;
    set.for_each([&order](int i) { order.push_back(i); });
    EXPECT_EQ(order, (std::vector<int>{0, 63, 64, 700, 1539}));
    EXPECT_EQ(set.size(), 5);
    EXPECT_TRUE(set.contains(700));
    EXPECT_FALSE(set.contains(701));
    set.clear();
    EXPECT_TRUE(set.empty());
}

}  // namespace
