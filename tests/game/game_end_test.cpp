// Who is out and who has won, on boards built by hand.
#include "game/board.h"
#include "game/game_end.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace hexmarch;

namespace {

// Game_end remembers earlier calls of observe. A side has to be seen holding cells once before it
// can be out, so the tests observe the starting position first, then change cells and observe
// again.
struct Ending : ::testing::Test {
    std::unique_ptr<Board> board = std::make_unique<Board>();
    Game_end end;

    Cell& hold(int column, int row, int side, double troops, int is_base = 0)
    {
        Cell& c = board->cell(column, row);
        c.owner = side;
        c.troops = troops;
        c.is_base = is_base;
        c.base_size = is_base == 1 ? 100 : 0;
        return c;
    }
};

// Events report a change once, in the observation that finds it, while is_out and winner keep the
// answer. A caller that misses the event can still ask for the state.
TEST_F(Ending, ASideThatLosesItsLastCellIsOutAndTheOtherWins)
{
    hold(3, 3, 0, 50);
    Cell& last = hold(20, 10, 2, 5);
    End_events first = end.observe(*board);
    EXPECT_TRUE(first.out.empty());
    EXPECT_EQ(first.winner, -1);

    last.owner = 0;  // taken
    End_events taken = end.observe(*board);
    EXPECT_EQ(taken.out, std::vector<int>{2});
    EXPECT_EQ(taken.winner, 0);
    EXPECT_TRUE(end.is_out(2));
    EXPECT_EQ(end.winner(), 0);

    // Reported once.
    End_events again = end.observe(*board);
    EXPECT_TRUE(again.out.empty());
    EXPECT_EQ(again.winner, -1);
    EXPECT_EQ(end.winner(), 0);
}

// A cell is held if it has more than zero troops or is a base. The owner alone is not enough: it
// stays 4 in every row, yet two rows put side 4 out.
TEST_F(Ending, WhatCountsAsHoldingACell)
{
    struct Case {
        const char* what;
        double troops;
        int is_base;
        bool held;
    };
    const Case cases[] = {
        {"troops", 0.5, 0, true},
        {"a base without troops", 0, 1, true},
        {"an empty cell left behind", 0, 0, false},
        {"a cell worn below zero", -0.01, 0, false},
    };
    for (const Case& c : cases) {
        board = std::make_unique<Board>();
        end.reset();
        hold(1, 1, 0, 50);
        Cell& probe = hold(30, 20, 4, 50);
        end.observe(*board);
        probe.troops = c.troops;
        probe.is_base = c.is_base;
        const End_events events = end.observe(*board);
        EXPECT_EQ(end.is_out(4), !c.held) << c.what;
        EXPECT_EQ(events.winner, c.held ? -1 : 0) << c.what;
    }
}

// Being the last side left is a win only if another side has been in the game. Losing its cells
// still puts the lone side out, with nobody to win.
TEST_F(Ending, ASideAloneNeverWins)
{
    Cell& only = hold(5, 5, 1, 40);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(end.observe(*board).winner, -1);
    // Even when it loses its cells and another side's cell appears later.
    only.troops = 0;
    End_events emptied = end.observe(*board);
    EXPECT_EQ(emptied.out, std::vector<int>{1});
    EXPECT_EQ(emptied.winner, -1);
}

TEST_F(Ending, ASideThatNeverHeldCellsIsNeverOut)
{
    hold(2, 2, 0, 10);
    hold(8, 8, 3, 10);
    end.observe(*board);
    for (int side : {1, 2, 4, 5}) {
        EXPECT_FALSE(end.is_out(side)) << side;
        EXPECT_FALSE(end.held_cells(side)) << side;
    }
    EXPECT_TRUE(end.held_cells(0));
    EXPECT_EQ(end.winner(), -1);
}

TEST_F(Ending, ThreeSidesGoOneByOne)
{
    hold(1, 1, 0, 10);
    Cell& b = hold(10, 10, 1, 10, 1);
    Cell& c = hold(20, 20, 5, 10);
    end.observe(*board);
    c.owner = 1;
    End_events first = end.observe(*board);
    EXPECT_EQ(first.out, std::vector<int>{5});
    EXPECT_EQ(first.winner, -1);
    b.owner = 0;
    c.owner = 0;
    End_events second = end.observe(*board);
    EXPECT_EQ(second.out, std::vector<int>{1});
    EXPECT_EQ(second.winner, 0);
}

// Sides that go in the same observation are listed in ascending order, and with none left the
// winner stays -1.
TEST_F(Ending, EverySideGoneAtOnceHasNoWinner)
{
    Cell& a = hold(1, 1, 0, 10);
    Cell& b = hold(9, 9, 2, 10);
    end.observe(*board);
    a.troops = 0;
    b.troops = 0;
    End_events events = end.observe(*board);
    EXPECT_EQ(events.out, (std::vector<int>{0, 2}));
    EXPECT_EQ(events.winner, -1);
}

TEST_F(Ending, ResetForgetsTheGame)
{
    hold(1, 1, 0, 10);
    Cell& b = hold(9, 9, 2, 10);
    end.observe(*board);
    b.owner = 0;
    end.observe(*board);
    ASSERT_EQ(end.winner(), 0);
    end.reset();
    EXPECT_EQ(end.winner(), -1);
    EXPECT_FALSE(end.is_out(2));
    EXPECT_FALSE(end.held_cells(2));
}

// Cells are compared first, then total troops, then the lower side number. In the second row side
// 5 wins with 3 troops in three cells against 200 in two. In the tie side 4's cell comes first on
// the board, so side 2 wins by its number and not by position. A side alone can win here, unlike
// before the limit.
TEST_F(Ending, AtTheTimeLimitTheSideHoldingTheMostCellsWins)
{
    struct Case {
        const char* what;
        std::vector<std::array<double, 3>> cells;  // side, troops, base
        int winner;
    };
    const Case cases[] = {
        {"more cells", {{0, 90, 1}, {1, 5, 0}, {1, 5, 0}}, 1},
        {"cells, not troops", {{3, 100, 0}, {3, 100, 0}, {5, 1, 0}, {5, 1, 0}, {5, 1, 0}}, 5},
        {"equal cells: more troops", {{2, 10, 0}, {4, 30, 0}}, 4},
        {"all equal: the lower side", {{4, 10, 0}, {2, 10, 0}}, 2},
        {"one side alone in the game", {{1, 10, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board = std::make_unique<Board>();
        end.reset();
        end.set_time_limit(60);
        // Columns 0, 3, 6 and so on give each listed cell a place of its own, so none overwrites
        // another.
        for (std::size_t k = 0; k < c.cells.size(); ++k)
            hold(static_cast<int>(k) * 3, 5, static_cast<int>(c.cells[k][0]), c.cells[k][1],
                 static_cast<int>(c.cells[k][2]));
        // The limit is inclusive: 59.9 s is too early and exactly 60 s ends the game.
        EXPECT_EQ(end.observe(*board, 59.9).winner, -1);
        const End_events at_limit = end.observe(*board, 60);
        EXPECT_EQ(at_limit.winner, c.winner);
        EXPECT_TRUE(at_limit.time_up);
        EXPECT_TRUE(end.won_at_time_limit());
        EXPECT_EQ(end.observe(*board, 61).winner, -1) << "reported once";
    }
}

// A limit of 0 means none, so even 1e6 seconds bring no win. reset keeps the limit of 60, since it
// is a setting and not part of the game's progress. After the win at 30 s, reaching the limit must
// neither report a second winner nor turn the first into a win on time.
TEST_F(Ending, NoTimeLimitAndAWinBeforeItAreNoWinAtTheLimit)
{
    hold(3, 3, 0, 50);
    hold(20, 10, 2, 5);
    end.set_time_limit(0);
    EXPECT_EQ(end.observe(*board, 1e6).winner, -1);

    end.set_time_limit(60);
    end.reset();
    end.observe(*board, 10);
    EXPECT_EQ(end.time_limit(), 60);
    board->cell(20, 10).owner = 0;
    const End_events won = end.observe(*board, 30);
    EXPECT_EQ(won.winner, 0);
    EXPECT_FALSE(won.time_up);
    EXPECT_EQ(end.observe(*board, 60).winner, -1);
    EXPECT_FALSE(end.won_at_time_limit());
}

}  // namespace
