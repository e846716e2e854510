/*
 * Checks the rules of a board tick on hand-set cells: growth, flow, attack, combat, attrition and
 * marches. Most tests call one step directly and compare troops, owners and flags with worked
 * numbers; the others run advance, which joins the steps. A flow into enemy troops only registers
 * the attack, in the target's attackers and the board's contested_cells, and resolve_combat later
 * turns that into losses or a capture. Cells are visited in index order and changed in place, so
 * several expected values depend on which cell has its turn first.
 */
#include "game/board.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace hexmarch;
using hexmarch::testing::Flat_board;
using hexmarch::testing::Scripted_random;

namespace {

using Vectors = std::array<bool, 6>;

// Cell (10, 10) sits in an even column: its neighbours by direction are
// (11, 10), (10, 11), (9, 10), (9, 9), (10, 9), (11, 9).
constexpr int home_column = 10;
constexpr int home_row = 10;

// Growth is a tenth of base_size per second: 0.4 s adds 4 at size 100 and 2 at size 50. A base
// already at 100 gains nothing and must not be marked as changed.
TEST(Growth, BaseProducesUpToTheCap)
{
    struct Case {
        int is_base;
        double base_size, troops, seconds, grown;
        bool changed;
    };
    const Case cases[] = {
        {1, 100, 95, 1.0, 100, true},  // 105 is capped
        {1, 100, 100, 1.0, 100, false},
        {1, 100, 20, 0.4, 24, true},
        {1, 50, 20, 0.4, 22, true},  // scuttled to half: half the rate
        {0, 0, 20, 1.0, 20, false},
    };
    for (const Case& c : cases) {
        Cell cell;
        cell.is_base = c.is_base;
        cell.base_size = c.base_size;
        cell.troops = c.troops;
        cell.grow(c.seconds);
        EXPECT_DOUBLE_EQ(cell.troops, c.grown) << c.troops << " at size " << c.base_size;
        EXPECT_EQ(cell.changed, c.changed) << c.troops << " at size " << c.base_size;
    }
}

// On level ground 0.4 s carries 8 troops along a vector, scaled by 1 + drop / 40: a drop of 40
// gives 16, a climb of 39 gives 8 x 0.025 = 0.2, a climb of 40 gives 0. The result is then cut to
// the troops at the source and to the room below 100 in the target.
TEST(Flow, AmountsFollowHeightAndRoom)
{
    struct Case {
        const char* what;
        double source_height, target_height, source_troops, target_troops;
        int target_owner;
        double source_after, target_after;
    };
    const Case cases[] = {
        {"amount 8 cut to the 5 there are", 0, 0, 5, 0, -1, 0, 5},
        {"downhill by 40", 40, 0, 50, 0, -1, 34, 16},
        {"uphill by 39", 0, 39, 50, 0, -1, 49.8, 0.2},
        {"uphill by 40", 0, 40, 50, 0, -1, 50, 0},
        {"into an own full cell", 0, 0, 50, 100, 0, 50, 100},
        {"cut to the room left", 0, 0, 50, 95, 0, 45, 100},
        {"into an empty enemy cell", 0, 0, 50, 0, 3, 42, 8},
        {"into water", 0, -1, 50, 0, -1, 50, 0},
    };
    for (const Case& c : cases) {
        Flat_board board;
        Cell& source = board.hold(home_column, home_row, 0, c.source_troops);
        source.height = c.source_height;
        source.vectors[0] = true;
        Cell& target = board->cell(home_column + 1, home_row);
        target.height = c.target_height;
        target.troops = c.target_troops;
        target.owner = c.target_owner;
        board->flow(home_column, home_row, 0.4);
        EXPECT_NEAR(source.troops, c.source_after, 1e-9) << c.what;
        EXPECT_NEAR(target.troops, c.target_after, 1e-9) << c.what;
        const bool moved = c.source_after != c.source_troops;
        EXPECT_EQ(source.changed, moved) << c.what;
        if (moved) {
            EXPECT_EQ(target.owner, 0) << c.what;
        }
        EXPECT_TRUE(board->contested_cells.empty()) << c.what;
    }
}

// The climb of 40 brings the flow to 0, yet the empty cell's vectors are still cleared. Ownership
// needs arriving troops, so side 2 keeps the cell.
TEST(Flow, EmptyEnemyCellLosesItsVectorsEvenWhenNothingMoves)
{
    Flat_board board;
    Cell& source = board.hold(home_column, home_row, 0, 50);
    source.vectors[0] = true;
    Cell& target = board.hold(home_column + 1, home_row, 2, 0);
    target.height = 40;
    target.vectors = {true, false, true, false, false, false};
    board->flow(home_column, home_row, 0.4);
    EXPECT_EQ(target.vectors, Vectors{});
    EXPECT_TRUE(target.changed);
    EXPECT_EQ(target.owner, 2);
    EXPECT_EQ(source.troops, 50);
}

// One vector could carry 8, so the direction served first takes all 5 troops. The draw picks where
// the walk round the six directions starts: 16384, half the range, starts at 3, while the highest
// draw starts at the end of the circle and wraps to 0 before reaching 3.
TEST(Flow, RandomStartPicksTheFirstDirectionServed)
{
    struct Case {
        int draw;
        Direction served;  // of the vectors 0 and 3, the one that gets the 5 troops
    };
    for (const Case& c : {Case{0, Direction::lower_right}, Case{16384, Direction::upper_left},
                          Case{max_draw, Direction::lower_right}}) {
        Flat_board board;
        Scripted_random draws({c.draw});
        board->set_random_source(draws);
        Cell& source = board.hold(home_column, home_row, 0, 5);
        source.vectors[0] = source.vectors[3] = true;
        board->flow(home_column, home_row, 0.4);
        const Cell* served = board->neighbour(home_column, home_row, c.served);
        EXPECT_EQ(served->troops, 5) << c.draw;
        EXPECT_EQ(draws.draws_taken(), 1);
    }
}

// Of 89 troops, 80 stay and 9 may leave. One vector carries at most 8 here, so the 9 are shared;
// comparing the sum keeps the check independent of which direction is served first.
TEST(Flow, BaseKeepsItsReserveOfEighty)
{
    Flat_board board;
    Cell& base = board.hold(home_column, home_row, 1, 85);
    base.is_base = 1;
    base.base_size = 100;
    base.vectors.fill(true);
    board->advance(0.4);  // grows to 89, then flows
    EXPECT_DOUBLE_EQ(base.troops, 80);
    double sent = 0;
    for (const Direction d : directions) {
        const Cell* n = board->neighbour(home_column, home_row, d);
        sent += n->troops;
        if (n->troops > 0) {
            EXPECT_EQ(n->owner, 1);
        }
    }
    EXPECT_DOUBLE_EQ(sent, 9);
}

// The loss is 0.05 troops per second, 0.02 in 0.4 s. The full base ending at 99.98 fixes the
// order: growth is capped at 100 first, then the loss is taken. The other way round, growth would
// fill the base to 100 again.
TEST(Attrition, WearsDownEveryHeldCellIncludingBases)
{
    for (bool attrition : {false, true}) {
        Flat_board board;
        board->attrition = attrition;
        Cell& base = board.hold(3, 3, 0, 100);
        base.is_base = 1;
        base.base_size = 100;
        Cell& held = board.hold(20, 5, 4, 10);
        Cell& empty = board.hold(30, 5, 4, 0);
        board->advance(0.4);
        const double loss = attrition ? 0.02 : 0;
        EXPECT_DOUBLE_EQ(base.troops, 100 - loss);
        EXPECT_DOUBLE_EQ(held.troops, 10 - loss);
        EXPECT_EQ(held.changed, attrition);
        EXPECT_EQ(empty.troops, 0);
        EXPECT_FALSE(empty.changed);
    }
}

// Calling flow alone shows the state between attack and combat: the defender is listed as
// contested and knows its attacker, but both still have their troops. Disrupt acts already here,
// before any loss.
TEST(Attack, MovesNoTroopsAndDisruptClearsTheDefendersVectors)
{
    for (bool disrupt : {false, true}) {
        Flat_board board;
        board->disrupt = disrupt;
        Cell& attacker = board.hold(home_column, home_row, 0, 50);
        attacker.vectors[0] = true;
        Cell& defender = board.hold(home_column + 1, home_row, 1, 10);
        defender.vectors[1] = true;
        board->flow(home_column, home_row, 0.4);
        EXPECT_EQ(attacker.troops, 50);
        EXPECT_EQ(defender.troops, 10);
        EXPECT_EQ(defender.owner, 1);
        EXPECT_EQ(defender.vectors[1], !disrupt);
        EXPECT_EQ(board->contested_cells.size(), 1);
        EXPECT_TRUE(board->contested_cells.contains(defender.index()));
        EXPECT_EQ(defender.attackers, Attackers{&attacker});
    }
}

// board must stay declared above defender, which refers to a cell inside it. Attackers are entered
// by hand, so resolve_combat runs here without flow or contested_cells.
struct Combat : ::testing::Test {
    Flat_board board;
    Cell& defender = board.hold(home_column, home_row, 1, 10);

    Cell& attack_from(Direction direction, int side, double troops)
    {
        Cell& a = *board->neighbour(home_column, home_row, direction);
        a.owner = side;
        a.troops = troops;
        defender.attackers.insert(&a);
        return a;
    }
};

TEST_F(Combat, DefenderOfTenAgainstFifty)
{
    defender.vectors[2] = true;
    Cell& a = attack_from(Direction::lower_right, 0, 50);
    defender.resolve_combat(0.4);
    EXPECT_NEAR(defender.troops, 2, 1e-12);  // (50 / 10) x 50 x 0.8 x 0.4 x 0.1 = 8 lost
    EXPECT_NEAR(a.troops, 49.92, 1e-12);     // (10 / 50) x 10 x 0.4 x 0.1 = 0.08 lost
    EXPECT_EQ(defender.owner, 1);
    EXPECT_TRUE(defender.vectors[2]);
    EXPECT_TRUE(defender.changed);
    EXPECT_TRUE(a.changed);
    EXPECT_TRUE(defender.attackers.empty());
}

// The side's total of 50 is taken once, before the first exchange; recomputing it from the 19.92 +
// 30 left would miss the tolerance. The defender's troops are reread instead: 10 for the first
// exchange, 6.8 for the second.
TEST_F(Combat, SideTotalWeighsEveryExchangeInIndexOrder)
{
    Cell& first = attack_from(Direction::above, 2, 20);  // (10, 9), the lower index
    Cell& second = attack_from(Direction::below, 2, 30);  // (10, 11)
    defender.resolve_combat(0.4);
    // T = 50: 10 - 5 x 20 x 0.032 = 6.8, then 6.8 - (50 / 6.8) x 30 x 0.032 < 0.
    EXPECT_NEAR(first.troops, 20 - 0.2 * 10 * 0.04, 1e-12);
    EXPECT_NEAR(second.troops, 30 - (6.8 / 50) * 6.8 * 0.04, 1e-12);
    EXPECT_EQ(defender.troops, 10);  // captured
    EXPECT_EQ(defender.owner, 2);
}

// Strength decides the winner, not the blow that empties the cell: at 50 against 60 the first
// attacker does all the fighting, yet side 4 gets the cell. In the tie that attacker has lost (1 /
// 50) x 1 x 0.04 = 0.0008, so the strengths compared must be those from before the exchange.
TEST_F(Combat, CaptureGoesToTheStrongestAndTheLowerIndexBreaksTies)
{
    struct Case {
        double lower, higher;  // troops of the attackers at (10, 9) side 3 and (10, 11) side 4
        int winner;
    };
    for (const Case& c : {Case{50, 50, 3}, Case{50, 60, 4}, Case{60, 50, 3}}) {
        Flat_board fresh;
        Cell& target = fresh.hold(home_column, home_row, 1, 1);
        target.vectors = {true, true, true, true, true, true};
        target.is_base = 1;
        target.base_size = 70;
        Cell& lower = fresh.hold(home_column, home_row - 1, 3, c.lower);
        Cell& higher = fresh.hold(home_column, home_row + 1, 4, c.higher);
        target.attackers = {&higher, &lower};
        target.resolve_combat(0.4);
        EXPECT_EQ(target.owner, c.winner) << c.lower << " vs " << c.higher;
        EXPECT_EQ(target.troops, 10);
        EXPECT_EQ(target.vectors, Vectors{});
        EXPECT_EQ(target.is_base, 1);
        EXPECT_EQ(target.base_size, 70);
        // The first exchange takes the cell: the second attacker never fights.
        EXPECT_LT(lower.troops, c.lower);
        EXPECT_EQ(higher.troops, c.higher);
        EXPECT_FALSE(higher.changed);
    }
}

// With no troops on any attacker there is no strongest one, so the owner falls back to 0 instead
// of side 4, and the cell still gets its 10 troops.
TEST_F(Combat, AttackersWithoutTroopsLeaveTheCellToSideZero)
{
    defender.troops = 0;  // its troops moved out during the sweep
    Cell& a = attack_from(Direction::lower_right, 4, 0);
    defender.resolve_combat(0.4);
    EXPECT_EQ(defender.owner, 0);
    EXPECT_EQ(defender.troops, 10);
    EXPECT_FALSE(a.changed);
}

// In the second tick the loss is (49.92 / 2) x 49.92 x 0.032, about 39.9, far above the 2 left.
// contested_cells describes the tick just run, so it stays filled after the capture and empties in
// the next one.
TEST(Advance, SettlesTheFightsOfTheTick)
{
    Flat_board board;
    Cell& attacker = board.hold(home_column, home_row, 0, 50);
    attacker.vectors[0] = true;
    Cell& defender = board.hold(home_column + 1, home_row, 1, 10);
    board->advance(0.4);
    EXPECT_NEAR(defender.troops, 2, 1e-12);
    EXPECT_NEAR(attacker.troops, 49.92, 1e-12);
    EXPECT_TRUE(defender.attackers.empty());
    EXPECT_EQ(board->contested_cells.size(), 1);
    EXPECT_TRUE(board->contested_cells.contains(defender.index()));

    board->advance(0.4);  // 2 troops cannot hold: captured
    EXPECT_EQ(defender.owner, 0);
    EXPECT_EQ(defender.troops, 10);
    EXPECT_EQ(board->contested_cells.size(), 1);
    EXPECT_TRUE(board->contested_cells.contains(defender.index()));
    board->advance(0.4);  // now own: troops flow in, no fight
    EXPECT_TRUE(board->contested_cells.empty());
}

// The turn of (10, 10) comes before that of (10, 11). Working from a snapshot of the tick's start
// would leave the 5 troops in the middle cell.
TEST(Advance, LaterCellsSeeWhatEarlierCellsDid)
{
    // (10, 10) feeds (10, 11) below it, which feeds (10, 12) in the same tick.
    Flat_board board;
    Cell& top = board.hold(home_column, home_row, 0, 5);
    top.vectors[1] = true;
    Cell& middle = board.hold(home_column, home_row + 1, 0, 0);  // own, so it keeps its vector
    middle.vectors[1] = true;
    board->advance(0.4);
    EXPECT_EQ(top.troops, 0);
    EXPECT_EQ(middle.owner, 0);
    // The middle cell has 5 by its turn and passes them all on.
    EXPECT_EQ(board->cell(home_column, home_row + 2).troops, 5);
}

struct March : ::testing::Test {
    Flat_board board;
    Cell& from = board.hold(home_column, home_row, 0, 20);

    void order(Direction direction)
    {
        from.marching = true;
        from.march_direction = direction;
        from.march_timer = 0;
    }
};

// A march acts before the flow of the same turn, so the new vector carries 0.5 s x 20 = 10 troops
// at once. The next cell gets a timer of 2 and counts down in that same tick to 1.5; three more
// ticks bring it to 0, where it acts.
TEST_F(March, LaysALineOfVectorsOneCellEveryTwoSeconds)
{
    order(Direction::below);
    Cell& next = board->cell(home_column, home_row + 1);
    Cell& after = board->cell(home_column, home_row + 2);
    next.vectors[3] = true;
    board->advance(0.5);
    EXPECT_FALSE(from.marching);
    EXPECT_TRUE(from.vectors[1]);
    EXPECT_TRUE(next.marching);
    EXPECT_EQ(next.vectors, Vectors{});
    EXPECT_EQ(next.march_direction, Direction::below);
    EXPECT_EQ(next.march_timer, 1.5);  // visited later in the same tick
    EXPECT_EQ(next.troops, 10);        // the new vector carried troops at once

    for (int tick = 0; tick < 2; ++tick)
        board->advance(0.5);
    EXPECT_TRUE(next.marching);
    board->advance(0.5);
    EXPECT_FALSE(next.marching);
    EXPECT_TRUE(next.vectors[1]);
    EXPECT_TRUE(after.marching);
}

// The cell above has the lower index, so its turn is already over when the order reaches it and
// the timer is not counted down in this tick.
TEST_F(March, OrderMovedToAnEarlierCellWaitsTheFullDelay)
{
    order(Direction::above);
    Cell& next = board->cell(home_column, home_row - 1);
    board->advance(0.5);
    EXPECT_TRUE(next.marching);
    EXPECT_EQ(next.march_timer, 2);
    EXPECT_TRUE(from.vectors[4]);
}

TEST_F(March, EndsAtWaterEnemiesAndTheEdge)
{
    struct Case {
        const char* what;
        int column, row;
        Direction direction;
        double next_height, next_troops;
        int next_owner;
        bool goes_on;
    };
    const Case cases[] = {
        {"water", home_column, home_row, Direction::below, -0.1, 0, -1, false},
        {"enemy troops", home_column, home_row, Direction::below, 0, 3, 5, false},
        {"empty enemy cell", home_column, home_row, Direction::below, 0, 0, 5, true},
        {"own troops", home_column, home_row, Direction::below, 0, 3, 0, true},
        {"bottom edge", home_column, rows - 1, Direction::below, 0, 0, -1, false},
        {"right edge", columns - 1, home_row, Direction::upper_right, 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        Flat_board fresh;
        Cell& start = fresh.hold(c.column, c.row, 0, 20);
        start.marching = true;
        start.march_direction = c.direction;
        start.march_timer = 0;
        // Beyond an edge neighbour returns null, so those rows have no next cell to prepare or
        // check.
        if (Cell* next = fresh->neighbour(c.column, c.row, c.direction)) {
            next->height = c.next_height;
            next->troops = c.next_troops;
            next->owner = c.next_owner;
        }
        fresh->march_step(c.column, c.row, 0.4);
        EXPECT_FALSE(start.marching) << c.what;
        EXPECT_EQ(start.vectors[index_of(c.direction)], c.goes_on) << c.what;
        if (Cell* next = fresh->neighbour(c.column, c.row, c.direction)) {
            EXPECT_EQ(next->marching, c.goes_on) << c.what;
        }
    }
}

// The timer runs on below zero while the cell is empty. The delay is then used up, so the first
// step that finds troops moves the order on at once.
TEST_F(March, WaitsForTroopsWithItsTimerRunOut)
{
    order(Direction::below);
    from.troops = 0;
    board->march_step(home_column, home_row, 0.4);
    EXPECT_TRUE(from.marching);
    EXPECT_DOUBLE_EQ(from.march_timer, -0.4);
    EXPECT_EQ(from.vectors, Vectors{});
    from.troops = 1;
    board->march_step(home_column, home_row, 0.4);
    EXPECT_FALSE(from.marching);
    EXPECT_TRUE(board->cell(home_column, home_row + 1).marching);
}

}  // namespace
