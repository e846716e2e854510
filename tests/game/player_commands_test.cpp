/*
 * Sends mouse buttons and keys to a board as side 2 and checks which cells react. The pixel picks
 * the cell, and its offset from the centre picks the direction for the mouse. Button 0 toggles a
 * vector, button 2 leaves a single one and button 1 starts a march; 'a' turns neighbours on an
 * enemy cell, 'f' fills water and 's' scuttles a base. Refused commands must leave the board as it
 * was, so many tests first set up a state in which a wrongly accepted command would show.
 */
#include "game/board.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <array>

using namespace hexmarch;
using hexmarch::testing::Flat_board;
using hexmarch::testing::any_cell_changed;

namespace {

using Vectors = std::array<bool, 6>;

// Cell (10, 10): box at (180, 240), centre (192, 252).
constexpr int column = 10;
constexpr int row = 10;
// The box's corner plus 12 each way. Column 10 is even, so its row starts at 10 * 24 = 240 without
// the half-row shift.
constexpr int centre_x = 192;
constexpr int centre_y = 252;

// The board must be declared before own, whose initialiser uses it. The test framework builds a
// new fixture for each test, so changes to the board do not carry over.
struct Commands : ::testing::Test {
    Flat_board board;
    Cell& own = board.hold(column, row, 2, 30);

    // A pixel inside the cell toward direction d.
    static std::pair<int, int> toward(int d)
    {
        // A third of the way to the neighbour's centre stays inside this cell yet clears the small
        // middle zone that has no direction. An offset of (18, 12), for example, becomes (6, 4).
        const Point offset = neighbour_offsets[d];
        return {centre_x + offset.x / 3, centre_y + offset.y / 3};
    }
};

// Makes all cells able to obey: own, full of troops, with a base, and with a vector onto water.
// Whichever cell a stray pixel were mapped to, a command there would leave a mark.
TEST_F(Commands, NothingHappensOffTheBoard)
{
    for (Cell& c : board->cells) {
        c.owner = 2;
        c.troops = 100;
        c.is_base = 1;
        c.base_size = 100;
        c.vectors[1] = true;
        c.height = -5;
    }
    // In order: above the first cell of odd column 1, past the last column (992 / 18 = 55), left
    // of the board and below it.
    const std::pair<int, int> outside[] = {{30, 11}, {992, 300}, {-1, 100}, {100, 700}};
    for (auto [x, y] : outside) {
        for (int button : {0, 1, 2})
            board->mouse_command(2, button, x, y);
        for (int key : {'a', 'f', 's'})
            board->key_command(2, key, x, y);
    }
    EXPECT_FALSE(any_cell_changed(*board));
}

TEST_F(Commands, MouseActsOnlyOnOwnCells)
{
    Cell& enemy = board.hold(20, 10, 3, 30);
    Cell& empty = board->cell(30, 10);
    for (const Cell* c : {&enemy, &empty}) {
        const Point centre = c->centre();
        // Six pixels right of the centre is a real direction, so only the ownership check can
        // refuse these clicks.
        for (int button : {0, 1, 2})
            board->mouse_command(2, button, centre.x + 6, centre.y);
    }
    EXPECT_FALSE(any_cell_changed(*board));
    EXPECT_EQ(enemy.vectors, Vectors{});
    EXPECT_FALSE(enemy.marching);
}

TEST_F(Commands, LeftClickTogglesAndCancelsTheMarch)
{
    // A vector in another direction, to show that the toggle leaves it alone.
    own.vectors[4] = true;
    own.marching = true;
    auto [x, y] = toward(0);
    board->mouse_command(2, 0, x, y);
    EXPECT_EQ(own.vectors, (Vectors{true, false, false, false, true, false}));
    EXPECT_FALSE(own.marching);
    EXPECT_TRUE(own.changed);
    // The same click again takes vector 0 back off.
    board->mouse_command(2, 0, x, y);
    EXPECT_EQ(own.vectors, (Vectors{false, false, false, false, true, false}));
    // An offset of (2, -3) is within the middle zone, so there is no direction to toggle and all
    // vectors are cleared.
    board->mouse_command(2, 0, centre_x + 2, centre_y - 3);
    EXPECT_EQ(own.vectors, Vectors{});
}

TEST_F(Commands, RightClickLeavesExactlyOneVector)
{
    own.vectors = {true, true, false, true, false, false};
    own.marching = true;
    auto [x, y] = toward(5);
    board->mouse_command(2, 2, x, y);
    EXPECT_EQ(own.vectors, (Vectors{false, false, false, false, false, true}));
    EXPECT_FALSE(own.marching);
    // A click on the centre names no direction, so no vector is left at all.
    board->mouse_command(2, 2, centre_x, centre_y);
    EXPECT_EQ(own.vectors, Vectors{});
}

TEST_F(Commands, ShiftClickNeedsTroops)
{
    own.vectors[1] = true;
    auto [x, y] = toward(3);
    // With no troops the order is refused before anything is touched: the old vector stays and the
    // cell is not marked as changed.
    own.troops = 0;
    board->mouse_command(2, 1, x, y);
    EXPECT_EQ(own.vectors, (Vectors{false, true, false, false, false, false}));
    EXPECT_FALSE(own.marching);
    EXPECT_FALSE(own.changed);

    // Less than one whole troop is enough to march. The order also clears the vectors, since the
    // march takes their place.
    own.troops = 0.5;
    board->mouse_command(2, 1, x, y);
    EXPECT_EQ(own.vectors, Vectors{});
    EXPECT_TRUE(own.marching);
    EXPECT_EQ(own.march_direction, Direction::upper_left);
    EXPECT_EQ(own.march_timer, 0);
}

// Without a direction the click still clears the vectors, but the running march keeps both its
// direction and its elapsed time.
TEST_F(Commands, ShiftClickAtTheCentreKeepsTheMarchGoing)
{
    own.marching = true;
    own.march_direction = Direction::upper_right;
    own.march_timer = 1.2;
    own.vectors[0] = true;
    board->mouse_command(2, 1, centre_x - 3, centre_y + 3);
    EXPECT_EQ(own.vectors, Vectors{});
    EXPECT_TRUE(own.marching);
    EXPECT_EQ(own.march_direction, Direction::upper_right);
    EXPECT_EQ(own.march_timer, 1.2);
}

TEST_F(Commands, OtherButtonsAndKeysDoNothing)
{
    // Full troops, a base and water below along vector 1, so that fill, scuttle and a click would
    // each have something to change.
    own.troops = 100;
    own.is_base = 1;
    own.base_size = 100;
    own.vectors[1] = true;
    board->cell(column, row + 1).height = -5;
    auto [x, y] = toward(0);
    board->mouse_command(2, 3, x, y);
    board->mouse_command(2, -1, x, y);
    // Key codes are case-sensitive: the capitals do not stand in for 'a', 'f' and 's'.
    for (int key : {65, 70, 83, 98, 122, 32, 0, 27})  // A F S b z, space, NUL, Esc
        board->key_command(2, key, x, y);
    EXPECT_FALSE(any_cell_changed(*board));
    EXPECT_EQ(own.vectors, (Vectors{false, true, false, false, false, false}));
    EXPECT_EQ(own.base_size, 100);
    EXPECT_EQ(board->cell(column, row + 1).height, -5);
}

TEST_F(Commands, AttackTurnsEveryOwnNeighbourOnTheTarget)
{
    // Gives the fixture's cell to side 4, making it an enemy target in the middle of side 2's
    // cells.
    Cell& target = board.hold(column, row, 4, 30);
    // Own cells all around but to the lower left, which belongs to someone else.
    for (const Direction d : directions) {
        Cell* n = board->neighbour(column, row, d);
        n->owner = d == Direction::lower_left ? 5 : 2;
        n->vectors[index_of(d)] = true;  // points away: must stay
    }
    board->key_command(2, 'a', centre_x, centre_y);
    for (const Direction d : directions) {
        const Cell* n = board->neighbour(column, row, d);
        EXPECT_TRUE(n->vectors[index_of(d)]) << index_of(d);
        // Seen from the neighbour in direction d, the target lies the opposite way: the cell below
        // (1) must gain vector 4. The attack adds this vector and keeps the others.
        EXPECT_EQ(n->vectors[index_of(opposite(d))], d != Direction::lower_left) << index_of(d);
    }
    EXPECT_EQ(target.vectors, Vectors{});
    // Unlike a mouse click, the attack sets vectors without marking the cells as changed.
    EXPECT_FALSE(any_cell_changed(*board));
}

TEST_F(Commands, AttackOnAnOwnCellDoesNothing)
{
    Cell& n = *board->neighbour(column, row, Direction::below);
    n.owner = 2;
    board->key_command(2, 'a', centre_x, centre_y);
    EXPECT_EQ(n.vectors, Vectors{});
}

// Filling needs an own cell with at least 99.9 troops and a target height below 0. It adds 10, so
// -5 becomes 5 and -100 becomes -90, and removes the troops on the target. The filling cell pays
// nothing.
TEST_F(Commands, FillRaisesTheWaterAlongTheLowestVector)
{
    struct Case {
        const char* what;
        double troops;
        int owner;
        double water_height;
        bool fills;
    };
    const Case cases[] = {
        {"99.9 is enough", 99.9, 2, -5, true},
        {"99.89 is not", 99.89, 2, -5, false},
        {"not own", 100, 3, -5, false},
        {"land", 100, 2, 0, false},
        {"deep water", 100, 2, -100, true},
    };
    for (const Case& c : cases) {
        Flat_board fresh;
        Cell& filler = fresh.hold(column, row, c.owner, c.troops);
        filler.vectors[1] = filler.vectors[4] = true;  // 1 is the lowest
        Cell& below = fresh->cell(column, row + 1);
        below.height = c.water_height;
        below.troops = 3;
        Cell& above = fresh->cell(column, row - 1);
        // Water as well, so that filling along vector 4 instead of 1 would be noticed.
        above.height = -5;
        fresh->key_command(2, 'f', centre_x, centre_y);
        EXPECT_EQ(below.height, c.water_height + (c.fills ? 10 : 0)) << c.what;
        EXPECT_EQ(below.troops, c.fills ? 0 : 3) << c.what;
        EXPECT_EQ(below.changed, c.fills) << c.what;
        EXPECT_EQ(above.height, -5) << c.what;
        EXPECT_EQ(filler.troops, c.troops) << c.what;
    }
}

TEST_F(Commands, FillWithoutAVectorOrOffTheBoardDoesNothing)
{
    Cell& edge = board.hold(column, 0, 2, 100);
    edge.vectors[4] = true;  // above row 0: off the board
    own.troops = 100;        // no vector
    // Water lies right below own, so the lack of a vector is the only thing that stops the fill.
    board->cell(column, row + 1).height = -5;
    board->key_command(2, 'f', centre_x, centre_y);
    board->key_command(2, 'f', edge.centre().x, edge.centre().y);
    EXPECT_FALSE(any_cell_changed(*board));
}

// Each press takes 10 off the base, stopping at 0, where the cell also ceases to be a base: 5
// becomes 0, not -5. Cells without a base and enemy bases stay unmarked.
TEST_F(Commands, ScuttleRunsDownAnOwnBase)
{
    struct Case {
        int owner, is_base;
        double base_size, size_after;
        int is_base_after;
    };
    const Case cases[] = {
        {2, 1, 100, 90, 1},
        {2, 1, 5, 0, 0},   // gone, and no negative size
        {2, 1, 10, 0, 0},
        {2, 0, 0, 0, 0},   // no base
        {3, 1, 100, 100, 1},  // enemy base
    };
    for (const Case& c : cases) {
        Flat_board fresh;
        Cell& cell = fresh.hold(column, row, c.owner, 30);
        cell.is_base = c.is_base;
        cell.base_size = c.base_size;
        fresh->key_command(2, 's', centre_x, centre_y);
        EXPECT_EQ(cell.base_size, c.size_after) << c.base_size;
        EXPECT_EQ(cell.is_base, c.is_base_after) << c.base_size;
        EXPECT_EQ(cell.changed, c.owner == 2 && c.is_base == 1) << c.base_size;
    }
}

TEST_F(Commands, TenScuttlesRemoveAFreshBase)
{
    own.is_base = 1;
    own.base_size = 100;
    // Nine presses leave 100 - 90 = 10, still a base; the tenth brings it to exactly 0.
    for (int i = 0; i < 9; ++i)
        board->key_command(2, 's', centre_x, centre_y);
    EXPECT_EQ(own.is_base, 1);
    board->key_command(2, 's', centre_x, centre_y);
    EXPECT_EQ(own.is_base, 0);
    EXPECT_EQ(own.base_size, 0);
}

}  // namespace
