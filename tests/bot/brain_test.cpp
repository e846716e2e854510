// The brain on boards built by hand, at every level: it expands into free
// land, attacks the weaker of two neighbours, keeps its bases out of the
// fight, besieges an enemy base its land surrounds and never scuttles its
// last base. The board serves as the server's
// and as the side's view at once (explore off, so every cell is in sight);
// the presses are applied with the server's player commands.
#include "bot/brain.h"
#include "bot/commands.h"
#include "game/board.h"
#include "tests/support/scripted_random.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace hexmarch;
using hexmarch::testing::Scripted_random;

namespace {

struct Fixed_board {
    Scripted_random draws{{0}};
    std::unique_ptr<Board> board = std::make_unique<Board>();

    Fixed_board()
    {
        board->set_random_source(draws);
        board->explore = false;
        for (Cell& c : board->cells)
            c.reset(false);
    }

    Cell& hold(int column, int row, int side, double troops, bool base = false)
    {
        Cell& c = board->cell(column, row);
        c.owner = side;
        c.troops = troops;
        c.is_base = base ? 1 : 0;
        c.base_size = base ? 100 : 0;
        return c;
    }

    // Every press lands where a person's could: a mouse press on one of the
    // side's own cells, a key on a cell of the board.
    void apply(int side, const std::vector<Player_command>& presses)
    {
        for (const Player_command& p : presses) {
            const Cell* under = board->cell_at_pixel(p.at.x, p.at.y);
            ASSERT_NE(under, nullptr) << p.at.x << "," << p.at.y;
            if (p.kind == Player_command::Kind::mouse) {
                EXPECT_EQ(under->owner, side) << "mouse on someone else's cell";
                board->mouse_command(side, p.code, p.at.x, p.at.y);
            } else {
                board->key_command(side, p.code, p.at.x, p.at.y);
            }
        }
    }

    int held(int side) const
    {
        int n = 0;
        for (const Cell& c : board->cells)
            n += c.owner == side && c.troops > 0 ? 1 : 0;
        return n;
    }
};

struct Case {
    std::string name;
    std::function<void(Fixed_board&)> setup;
    int ticks;  // 0: one decision, no tick
    std::function<void(Fixed_board&, const std::vector<Player_command>& all_presses, int level)> check;
};

// Plays side 0 for as many of its decisions as the case has ticks (a slow
// level gets more ticks for them): decide, apply, advance.
std::vector<Player_command> play(Fixed_board& f, int level, int ticks, const std::function<void(Fixed_board&)>& each = {})
{
    Brain_state state = make_brain_state(level, 3);
    std::vector<Player_command> all;
    for (int t = 0; t < std::max(ticks * decision_interval(level), 1); ++t) {
        const std::vector<Player_command> presses = decide(*f.board, 0, state);
        all.insert(all.end(), presses.begin(), presses.end());
        f.apply(0, presses);
        if (each)
            each(f);
        if (ticks > 0)
            f.board->advance(0.4);
    }
    return all;
}

bool points_at(const Board& board, const Cell& target, int side)
{
    for (const Direction d : directions) {
        const Cell* n = board.neighbour(target.column, target.row, d);
        if (n != nullptr && n->owner == side && n->vectors[index_of(opposite(d))])
            return true;
    }
    return false;
}

int count_keys(const std::vector<Player_command>& presses, int code)
{
    int n = 0;
    for (const Player_command& p : presses)
        n += p.kind == Player_command::Kind::key && p.code == code ? 1 : 0;
    return n;
}

TEST(Brain, PressPixelsActOnTheCellAndDirectionMeant)
{
    const Board board;
    for (const Cell& c : board.cells) {
        ASSERT_EQ(const_cast<Board&>(board).cell_at_pixel(centre_pixel(c).x, centre_pixel(c).y), &c);
        EXPECT_EQ(c.direction_toward(centre_pixel(c).x, centre_pixel(c).y), std::nullopt);
        for (int d = 0; d < 6; ++d) {
            const Point p = pixel_toward(c, d);
            ASSERT_EQ(const_cast<Board&>(board).cell_at_pixel(p.x, p.y), &c) << c.column << "," << c.row << " d" << d;
            EXPECT_EQ(c.direction_toward(p.x, p.y), directions[d]) << c.column << "," << c.row << " d" << d;
        }
    }
}

TEST(Brain, OnFixedBoards)
{
    const std::vector<Case> cases = {
        {"expands into free land",
         [](Fixed_board& f) { f.hold(27, 14, 0, 100, true); }, 60,
         [](Fixed_board& f, const std::vector<Player_command>&, int) {
             int owned = 0;
             for (const Cell& c : f.board->cells)
                 owned += c.owner == 0 ? 1 : 0;
             EXPECT_GE(owned, 25);
             EXPECT_GE(f.held(0), 5);
         }},

        {"attacks the weaker of two neighbours",
         [](Fixed_board& f) {
             for (int row = 10; row <= 14; ++row)
                 f.hold(20, row, 0, 70);
             f.hold(21, 10, 1, 12);  // next to (20, 10) and (20, 11)
             f.hold(21, 14, 2, 90);  // next to (20, 14) and (20, 15)
         },
         12,
         [](Fixed_board& f, const std::vector<Player_command>&, int) {
             EXPECT_EQ(f.board->cell(21, 10).owner, 0) << "the weak cell is taken";
             EXPECT_EQ(f.board->cell(21, 14).owner, 2);
             EXPECT_FALSE(points_at(*f.board, f.board->cell(21, 14), 0)) << "no attack on the strong cell";
         }},

        {"keeps its bases out of the fight",
         [](Fixed_board& f) {
             f.hold(20, 10, 0, 100, true);
             f.hold(20, 11, 0, 60);
             f.hold(21, 10, 1, 10);  // next to the base (direction 0) and to (20, 11)
         },
         15,
         [](Fixed_board& f, const std::vector<Player_command>& presses, int) {
             EXPECT_EQ(f.board->cell(21, 10).owner, 0) << "taken by the cell beside the base";
             EXPECT_EQ(count_keys(presses, key_attack), 0) << "a key press would point the base at it";
         }},

        {"besieges an enemy base its empty land surrounds",
         [](Fixed_board& f) {
             // Water everywhere but the enemy base, its empty ring of own
             // cells, and a full base with two full cells behind it: the
             // troops can only reach the ring through that base.
             for (Cell& c : f.board->cells)
                 c.height = -10;
             const auto land = [&](int column, int row, int side, double troops, bool base = false) {
                 f.hold(column, row, side, troops, base).height = 0;
             };
             land(30, 14, 1, 100, true);
             for (const Direction d : directions) {
                 const Cell* n = f.board->neighbour(30, 14, d);
                 land(n->column, n->row, 0, 0);
             }
             land(28, 14, 0, 100, true);
             land(27, 14, 0, 100);
             land(26, 14, 0, 100);
         },
         200,
         [](Fixed_board& f, const std::vector<Player_command>&, int) {
             EXPECT_EQ(f.board->cell(30, 14).owner, 0) << "the enemy base is taken";
             EXPECT_GE(f.board->cell(28, 14).troops, 80) << "the own base kept its reserve";
         }},

        {"never scuttles its last base",
         [](Fixed_board& f) {
             f.hold(20, 10, 0, 5, true);
             for (const Direction d : directions) {
                 Cell* n = f.board->neighbour(20, 10, d);
                 n->owner = 1;
                 n->troops = 100;
             }
         },
         0,
         [](Fixed_board&, const std::vector<Player_command>& presses, int) {
             EXPECT_EQ(count_keys(presses, key_scuttle), 0);
         }},
    };
    for (const Case& c : cases)
        for (int level = lowest_level; level <= highest_level; ++level) {
            SCOPED_TRACE(c.name + ", level " + std::to_string(level));
            Fixed_board f;
            c.setup(f);
            const std::vector<Player_command> presses =
                play(f, level, c.ticks, [](Fixed_board& b) {
                    // The base never points at an enemy cell: its reserve stays home.
                    for (const Cell& cell : b.board->cells)
                        if (cell.owner == 0 && cell.is_base == 1)
                            for (const Direction d : directions) {
                                const Cell* n = b.board->neighbour(cell.column, cell.row, d);
                                EXPECT_FALSE(cell.vectors[index_of(d)] && n != nullptr && n->owner != 0 && n->troops > 0);
                            }
                });
            c.check(f, presses, level);
        }
}

TEST(Brain, ScuttlesAFallingBaseOnlyWhileItHasAnother)
{
    // The same falling base as above, with a second base far away: level 3
    // runs the falling one down so that the enemy does not get it.
    Fixed_board f;
    f.hold(20, 10, 0, 5, true);
    for (const Direction d : directions) {
        Cell* n = f.board->neighbour(20, 10, d);
        n->owner = 1;
        n->troops = 100;
    }
    f.hold(45, 20, 0, 100, true);
    Brain_state state = make_brain_state(3, 1);
    const std::vector<Player_command> presses = decide(*f.board, 0, state);
    ASSERT_GT(count_keys(presses, key_scuttle), 0);
    for (const Player_command& p : presses)
        if (p.kind == Player_command::Kind::key && p.code == key_scuttle) {
            EXPECT_EQ(f.board->cell_at_pixel(p.at.x, p.at.y), &f.board->cell(20, 10));
        }
    for (int level : {1, 2}) {
        Brain_state lower = make_brain_state(level, 1);
        EXPECT_EQ(count_keys(decide(*f.board, 0, lower), key_scuttle), 0) << level;
    }
}

TEST(Brain, FillsWaterBetweenItAndTheEnemy)
{
    // A moat of water two cells wide all round the side's island; the enemy
    // base lies beyond it. Every level fills; all but Beginner, which holds
    // back, fill their way across in this time.
    Fixed_board f;
    for (Cell& c : f.board->cells) {
        const int dc = c.column - 10;
        const int dr = c.row - 10;
        const int ring = std::max(std::abs(dc), std::abs(dr));
        if (ring >= 3 && ring <= 4)
            c.height = -30;
    }
    f.hold(10, 10, 0, 100, true);
    f.hold(30, 10, 1, 20, true);
    for (int level = lowest_level; level <= highest_level; ++level) {
        Fixed_board g;
        for (int i = 0; i < cell_count; ++i)
            g.board->cells[i].height = f.board->cells[i].height;
        g.hold(10, 10, 0, 100, true);
        g.hold(30, 10, 1, 20, true);
        const std::vector<Player_command> presses = play(g, level, 200);
        EXPECT_GT(count_keys(presses, key_fill), 0) << level;
        int owned_beyond = 0;
        for (const Cell& c : g.board->cells)
            if (c.owner == 0 && std::max(std::abs(c.column - 10), std::abs(c.row - 10)) > 4)
                ++owned_beyond;
        if (level != beginner_level) {
            EXPECT_GT(owned_beyond, 0) << "level " << level << " got across";
        }
    }
}

TEST(Brain, SameViewStateAndSeedGiveTheSamePresses)
{
    Fixed_board f;
    f.hold(27, 14, 0, 100, true);
    f.hold(28, 14, 0, 50);
    f.hold(30, 14, 1, 30);
    for (int level = lowest_level; level <= highest_level; ++level) {
        Brain_state a = make_brain_state(level, 9);
        Brain_state b = make_brain_state(level, 9);
        EXPECT_EQ(decide(*f.board, 0, a), decide(*f.board, 0, b)) << level;
    }
}

TEST(Brain, ASideWithNothingInSightDoesNothing)
{
    Board board;  // explore on: nothing explored yet
    board.cell(5, 5).owner = 0;
    board.cell(5, 5).is_base = 1;
    board.cell(5, 5).troops = 50;
    Brain_state state = make_brain_state(2, 1);
    EXPECT_TRUE(decide(board, 0, state).empty());
}

}  // namespace
