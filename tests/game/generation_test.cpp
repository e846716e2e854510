/*
 * Checks how a game is set up: initialise draws hills and lakes and resets the cells, then
 * place_bases puts each side's bases on free land through random_free_cell. Scripted draws force
 * chosen positions and failures, while seeded ones try many ordinary boards. Bases already placed
 * are kept in placed_bases, in order, and keep later bases of other sides at a distance where the
 * window allows it. initialise has to come before place_bases in a new game, as it wipes both the
 * cells and that list.
 */
#include "common/exception.h"
#include "game/board.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

using namespace hexmarch;
using hexmarch::testing::Cycling_random;
using hexmarch::testing::Scripted_random;
using hexmarch::testing::Seeded_random;

namespace {

std::pair<double, double> height_range(const Board& board)
{
    // Both start values lie outside the limits of -100 and 100, so the first cell replaces them.
    double low = 1000, high = -1000;
    for (const Cell& c : board.cells) {
        low = std::min(low, c.height);
        high = std::max(high, c.height);
    }
    return {low, high};
}

// One draw sets the number of features, from 15 to 30, and each feature takes four more, which
// gives the counts 61 and 121. Stacked features would pass the limits many times over, so the ends
// of the range show the clamping, and the 0 comes from cells out of reach.
TEST(Terrain, HeightsStayWithinLimits)
{
    auto board = std::make_unique<Board>();
    // All draws 0: 15 hills of amplitude 25 at (0, 0), which stack past 100.
    Scripted_random low({0});
    board->set_random_source(low);
    board->initialise(false, false, false, false);
    EXPECT_EQ(height_range(*board), std::make_pair(0.0, 100.0));
    EXPECT_EQ(low.draws_taken(), 1 + 15 * 4);

    // All draws 32767: 30 lakes of amplitude 100 at (996, 684).
    Scripted_random high({max_draw});
    board->set_random_source(high);
    board->initialise(false, false, false, false);
    EXPECT_EQ(height_range(*board), std::make_pair(-100.0, 0.0));
    EXPECT_EQ(high.draws_taken(), 1 + 30 * 4);
    EXPECT_EQ(board->cell(54, 27).height, -100.0);
    EXPECT_EQ(board->cell(0, 0).height, 0.0);
}

// Three switches are true and the last is false, so swapping disrupt with another one would show.
// Turning explore on leaves the cells unexplored.
TEST(Terrain, InitialiseStoresSwitchesAndResetsCells)
{
    auto board = std::make_unique<Board>();
    Seeded_random draws(7);
    board->set_random_source(draws);
    Cell& old_base = board->cell(3, 3);
    old_base.is_base = 1;
    old_base.owner = 2;
    old_base.troops = 50;
    board->initialise(true, true, true, false);
    EXPECT_TRUE(board->explore);
    EXPECT_TRUE(board->hide_enemy_vectors);
    EXPECT_TRUE(board->attrition);
    EXPECT_FALSE(board->disrupt);
    EXPECT_EQ(old_base.is_base, 0);
    EXPECT_EQ(old_base.owner, -1);
    EXPECT_EQ(old_base.troops, 0);
    EXPECT_FALSE(old_base.explored);
}

// One hill with its centre at (x, 12), amplitude 100; the other 14 features
// are small hills at the far corner, out of reach of cell (0, 0).
std::vector<int> one_hill_at(int x_draw)
{
    // The leading 0 asks for 15 features. Each then takes x, y, amplitude and kind: 575 of 32767
    // over 684 pixels gives y = 12, the top draw gives amplitude 100, and 0 makes it a hill.
    std::vector<int> draws{0, x_draw, 575, max_draw, 0};
    for (int f = 1; f < 15; ++f)
        draws.insert(draws.end(), {max_draw, max_draw, 0, 0});
    return draws;
}

// Height falls in a straight line to 0 at 250 pixels. With x = 262 cell (0, 0) is 250 away and
// gets 0, while (14, 0) is 2 away and gets 100 x (1 - 2 / 250) = 99.2. With x = 261 the distances
// are 249 and 3, giving 0.4 and 98.8.
TEST(Terrain, ReachEndsAt250Pixels)
{
    struct Case {
        int x_draw;         // draws that give x = 262 and x = 261
        double height;      // of cell (0, 0), centre (12, 12)
        double near_height; // of cell (14, 0), centre (264, 12)
    };
    for (const Case& c : {Case{8620, 0.0, 99.2}, Case{8587, 0.4, 98.8}}) {
        auto board = std::make_unique<Board>();
        Scripted_random draws(one_hill_at(c.x_draw));
        board->set_random_source(draws);
        board->initialise(false, false, false, false);
        EXPECT_NEAR(board->cell(0, 0).height, c.height, 1e-9) << c.x_draw;
        EXPECT_NEAR(board->cell(14, 0).height, c.near_height, 1e-9) << c.x_draw;
    }
}

// The draws of a level board land everywhere; bases find land at once.
struct Placement : ::testing::Test {
    std::unique_ptr<Board> board = std::make_unique<Board>();

    std::vector<const Cell*> bases_of(int side) const
    {
        std::vector<const Cell*> found;
        for (const Cell& c : board->cells)
            if (c.is_base == 1 && c.owner == side)
                found.push_back(&c);
        return found;
    }
};

// The arguments -1, -1 mean no anchor. Columns are then drawn from 1 to 54 and rows from 1 to 27,
// with the upper limits reached only by the highest draw.
TEST_F(Placement, UnanchoredSearchNeverUsesColumnOrRowZero)
{
    Scripted_random low({0});
    board->set_random_source(low);
    EXPECT_EQ(board->random_free_cell(-1, -1), &board->cell(1, 1));
    Scripted_random high({max_draw});
    board->set_random_source(high);
    EXPECT_EQ(board->random_free_cell(-1, -1), &board->cell(54, 27));
}

// The window reaches 2 cells each way from the anchor and is cut at the edges. Around (54, 27) it
// covers columns 52 to 54 and rows 25 to 27, so draw 0 gives (52, 25).
TEST_F(Placement, AnchoredWindowIsClampedToTheBoard)
{
    struct Case {
        int column, row, draw, found_column, found_row;
    };
    const Case cases[] = {
        {54, 27, max_draw, 54, 27}, {54, 27, 0, 52, 25}, {0, 0, 0, 0, 0},
        {1, 1, 0, 0, 0},            {10, 10, max_draw, 12, 12},
    };
    for (const Case& c : cases) {
        Scripted_random draws({c.draw});
        board->set_random_source(draws);
        EXPECT_EQ(board->random_free_cell(c.column, c.row), &board->cell(c.found_column, c.found_row))
            << c.column << "," << c.row << " r=" << c.draw;
    }
}

// The 3 x 3 window has exactly nine cells, so all of them must be used. A draw of 20000 picks the
// middle one: 52 + 2 x 20000 / 32767 is 53.2, cut to 53. The first base is the anchor and must
// also come first in placed_bases, stored by its centre in pixels.
TEST_F(Placement, GroupedBasesAtTheCornerStayOnTheBoard)
{
    // First base at (54, 27) from two top draws, then one pair of draws for
    // each other cell of the window, columns and rows 52..54 and 25..27.
    Cycling_random draws({max_draw, max_draw, 0, 0, 0, 20000, 0, max_draw, 20000, 0, 20000, 20000,
                          20000, max_draw, max_draw, 0, max_draw, 20000});
    board->set_random_source(draws);
    board->place_bases(2, 9, true);
    const auto bases = bases_of(2);
    ASSERT_EQ(bases.size(), 9u);
    EXPECT_EQ(board->cell(54, 27).is_base, 1);
    for (const Cell* b : bases) {
        EXPECT_GE(b->column, 52);
        EXPECT_GE(b->row, 25);
        EXPECT_EQ(b->base_size, 100);
        EXPECT_EQ(b->troops, 0);
    }
    ASSERT_EQ(board->placed_bases.size(), 9u);
    EXPECT_EQ(board->placed_bases[0].x, board->cell(54, 27).centre().x);
    EXPECT_EQ(board->placed_bases[0].y, board->cell(54, 27).centre().y);
    EXPECT_EQ(board->placed_bases[0].side, 2);
}

// Grouping affects only bases after the first. Replaying the seed gives the expected cell from two
// draws, column before row; swapping them would move the base.
TEST_F(Placement, OneBaseIsTheSameWithOrWithoutGrouping)
{
    for (bool group : {false, true}) {
        auto fresh = std::make_unique<Board>();
        Seeded_random draws(11);
        fresh->set_random_source(draws);
        fresh->place_bases(0, 1, group);
        int count = 0;
        for (const Cell& c : fresh->cells)
            if (c.is_base == 1) {
                ++count;
                Seeded_random again(11);
                const int column = static_cast<int>(random_real(again, 1, 54));
                const int row = static_cast<int>(random_real(again, 1, 27));
                EXPECT_EQ(c.column, column);
                EXPECT_EQ(c.row, row);
            }
        EXPECT_EQ(count, 1) << group;
    }
}

TEST_F(Placement, NoBaseForZeroOrFewer)
{
    Seeded_random draws(3);
    board->set_random_source(draws);
    board->place_bases(0, 0, false);
    board->place_bases(0, -2, true);
    EXPECT_TRUE(bases_of(0).empty());
}

// Any height below 0 is water. random_free_cell avoids bases but not water, so each attempt costs
// one column and one row draw, and place_bases gives up after 5000 of them with an exception.
TEST_F(Placement, AllWaterFailsAfter5000Attempts)
{
    for (Cell& c : board->cells)
        c.height = -0.5;
    Scripted_random draws({1234});
    board->set_random_source(draws);
    try {
        board->place_bases(0, 1, false);
        FAIL() << "placed a base in water";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message, "Could not position base");
        EXPECT_EQ(e.module, "game/board_initialise.cpp");
        EXPECT_GT(e.line, 0);
    }
    EXPECT_EQ(draws.draws_taken(), 5000 * 2);
}

// The first two draws put a base on (1, 1), and the highest draw then lands in water. A failure
// does not undo bases already placed.
TEST_F(Placement, EarlierBasesStayWhenALaterOneFails)
{
    for (Cell& c : board->cells)
        c.height = -1;
    board->cell(1, 1).height = 0;  // the only land, where r = 0 lands
    Scripted_random draws({0, 0, max_draw});
    board->set_random_source(draws);
    EXPECT_THROW(board->place_bases(4, 2, false), Exception);
    EXPECT_EQ(board->cell(1, 1).is_base, 1);
    EXPECT_EQ(board->cell(1, 1).owner, 4);
}

TEST_F(Placement, WindowFullOfBasesFailsInsteadOfHanging)
{
    // Every cell of the window around (1, 1), columns and rows 0..3, holds a
    // base already: the second grouped base has nowhere to go.
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 3; ++c)
            if (c != 1 || r != 1)
                board->cell(c, r).is_base = 1;
    Scripted_random draws({0});
    board->set_random_source(draws);
    // Cell (1, 1) is still free at this call, but draw 0 leads to (0, 0), which holds a base. In
    // place_bases the search without an anchor turns draw 0 into (1, 1), so the first base fits
    // and only the second fails.
    EXPECT_EQ(board->random_free_cell(1, 1), nullptr);
    EXPECT_THROW(board->place_bases(5, 2, true), Exception);
    EXPECT_EQ(board->cell(1, 1).owner, 5);
}

TEST_F(Placement, ForcedDrawsOnABaseEndTheSearch)
{
    // A free cell is left in the window, but the forced draws never reach it.
    board->cell(1, 1).is_base = 1;
    Scripted_random draws({0});
    board->set_random_source(draws);
    EXPECT_EQ(board->random_free_cell(-1, -1), nullptr);
    EXPECT_LE(draws.draws_taken(), 2 * 1000);
}

// Two bases on one cell would leave fewer than 54 base cells. Starts that throw are skipped, so
// the count of more than 10 out of 20 keeps the test from passing on skipped seeds alone.
TEST_F(Placement, SixSidesOfNineBasesNeverShareACell)
{
    for (bool group : {false, true}) {
        int started = 0;
        for (unsigned seed = 1; seed <= 20; ++seed) {
            auto fresh = std::make_unique<Board>();
            Seeded_random draws(seed);
            fresh->set_random_source(draws);
            fresh->initialise(false, false, false, false);
            try {
                for (int side = 0; side < 6; ++side)
                    fresh->place_bases(side, 9, group);
            } catch (const Exception&) {
                continue;  // a crowded window may fail the start; it must not hang
            }
            std::set<const Cell*> cells;
            for (const Cell& c : fresh->cells)
                if (c.is_base == 1) {
                    cells.insert(&c);
                    EXPECT_GE(c.height, 0);
                    EXPECT_GE(c.owner, 0);
                }
            EXPECT_EQ(cells.size(), 54u) << seed << " grouped " << group;
            ++started;
        }
        EXPECT_GT(started, 10) << "grouped " << group;
    }
}

// Bases of different sides, by Point::distance between centres.
constexpr std::int32_t spacing = 200;

// Land cells without a base in the window a base is drawn from (what
// random_free_cell draws: the upper limits only once in 32768) that keep
// the spacing from every listed base of another side.
int spaced_candidates(const Board& board, const std::vector<Placed_base>& earlier, int side, int anchor_column,
                      int anchor_row)
{
    // The drawn value is truncated, so the upper limit of a range comes up only with the highest
    // draw and is left out here. Without an anchor that leaves columns 1 to 53 and rows 1 to 26,
    // 1378 cells; around (10, 10) it leaves 8 to 11 both ways.
    int first_column = 1, last_column = columns - 2, first_row = 1, last_row = rows - 2;
    if (anchor_column >= 0) {
        first_column = std::max(anchor_column - 2, 0);
        last_column = std::min(anchor_column + 2, columns - 1) - 1;
        first_row = std::max(anchor_row - 2, 0);
        last_row = std::min(anchor_row + 2, rows - 1) - 1;
    }
    int count = 0;
    for (int r = first_row; r <= last_row; ++r)
        for (int c = first_column; c <= last_column; ++c) {
            const Cell& cell = board.cell(c, r);
            if (cell.height < 0 || cell.is_base == 1)
                continue;
            bool spaced = true;
            // Bases of the same side never spoil a candidate; only those of other sides need the
            // distance.
            for (const Placed_base& b : earlier)
                spaced = spaced && (b.side == side || cell.centre().distance(b.x, b.y) >= spacing);
            count += spaced ? 1 : 0;
        }
    return count;
}

TEST(FairStarts, BasesOfDifferentSidesKeepApartWhereverTheBoardAllows)
{
    int close_pairs = 0;
    int bases_checked = 0;
    for (bool group : {false, true})
        for (int bases = 1; bases <= 9; ++bases)
            for (unsigned seed = 1; seed <= 12; ++seed) {
                auto board = std::make_unique<Board>();
                // bases stays below 31, so each pair of seed and bases gets a sequence of its own,
                // and the grouped and ungrouped runs use the same ones.
                Seeded_random draws(seed * 31 + bases);
                board->set_random_source(draws);
                board->initialise(false, false, false, false);
                for (int side = 0; side < 6; ++side)
                    ASSERT_NO_THROW(board->place_bases(side, bases, group))
                        << "seed " << seed << " bases " << bases << " grouped " << group;

                const std::vector<Placed_base>& placed = board->placed_bases;
                ASSERT_EQ(placed.size(), static_cast<std::size_t>(6 * bases));
                // Replay the placements in order: a base closer than the
                // spacing to an earlier base of another side is allowed only
                // where hardly any cell of its window kept the spacing (5000
                // fair draws miss even 3 such cells of 1400 practically never).
                for (std::size_t k = 0; k < placed.size(); ++k) {
                    const Placed_base& b = placed[k];
                    const std::vector<Placed_base> earlier(placed.begin(), placed.begin() + static_cast<long>(k));
                    bool close = false;
                    for (const Placed_base& e : earlier)
                        close = close || (e.side != b.side && (Point{b.x, b.y}.distance(e.x, e.y)) < spacing);
                    ++bases_checked;
                    if (!close)
                        continue;
                    // Counted once per base, however many earlier bases are too near, so it can be
                    // compared with bases_checked.
                    ++close_pairs;
                    // Each side places its bases in one run, so k - k % bases is the first base of
                    // the same side. With 3 bases and k = 7 that is entry 6, the anchor of the
                    // grouped window.
                    const bool first_of_side = k % bases == 0;
                    const Placed_base& first = placed[k - k % bases];
                    const Cell* anchor = board->cell_at_pixel(first.x, first.y);
                    // The board as it was before this base: without it and the later ones.
                    auto before = std::make_unique<Board>();
                    // Only heights are copied and only earlier bases are marked. Taking over later
                    // bases as well would hide cells that were free at the time and make the count
                    // too low.
                    for (int i = 0; i < cell_count; ++i)
                        before->cells[i].height = board->cells[i].height;
                    for (const Placed_base& e : earlier)
                        before->cell_at_pixel(e.x, e.y)->is_base = 1;
                    const int fitting = group && !first_of_side
                                            ? spaced_candidates(*before, earlier, b.side, anchor->column, anchor->row)
                                            : spaced_candidates(*before, earlier, b.side, -1, -1);
                    EXPECT_LE(fitting, 2) << "seed " << seed << " bases " << bases << " grouped " << group
                                          << " base " << k;
                }
            }
    // Crowded starts (many ungrouped bases) cannot keep every pair apart,
    // so the fallback is exercised, but most bases keep the spacing.
    EXPECT_GT(close_pairs, 0);
    EXPECT_LT(close_pairs, bases_checked / 2);
}

TEST(FairStarts, OneBaseEachForSixSidesAlwaysKeepsTheSpacing)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        auto board = std::make_unique<Board>();
        Seeded_random draws(seed);
        board->set_random_source(draws);
        board->initialise(true, true, true, false);
        for (int side = 0; side < 6; ++side)
            board->place_bases(side, 1, true);
        for (const Placed_base& a : board->placed_bases)
            for (const Placed_base& b : board->placed_bases)
                if (a.side != b.side) {
                    EXPECT_GE((Point{a.x, a.y}.distance(b.x, b.y)), spacing) << "seed " << seed;
                }
    }
}

// Bases left over from the last game would keep new ones away from places that are empty now, so
// initialise must clear placed_bases along with the cells.
TEST(FairStarts, ANewGameForgetsTheLastGamesBases)
{
    auto board = std::make_unique<Board>();
    Seeded_random draws(5);
    board->set_random_source(draws);
    board->initialise(false, false, false, false);
    board->place_bases(0, 3, true);
    board->place_bases(1, 3, true);
    board->initialise(false, false, false, false);
    EXPECT_TRUE(board->placed_bases.empty());
    board->place_bases(4, 2, false);
    ASSERT_EQ(board->placed_bases.size(), 2u);
    EXPECT_EQ(board->placed_bases[0].side, 4);
}

// The only land cell already holds a base of side 0. Spacing may be given up when nothing fits,
// but land and a free cell may not, so side 1 has to fail.
TEST(FairStarts, ASecondSideOnAllWaterStillFails)
{
    auto board = std::make_unique<Board>();
    board->cell(10, 10).height = 0;
    for (Cell& c : board->cells)
        if (&c != &board->cell(10, 10))
            c.height = -1;
    board->cell(10, 10).is_base = 1;
    board->cell(10, 10).owner = 0;
    board->placed_bases.push_back({board->cell(10, 10).centre().x, board->cell(10, 10).centre().y, 0});
    Seeded_random draws(3);
    board->set_random_source(draws);
    EXPECT_THROW(board->place_bases(1, 1, false), Exception);
}

}  // namespace
