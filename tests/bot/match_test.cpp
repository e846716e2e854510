// The match harness: brains against each other on the model, each seeing
// its side's board as the window client would.
#include "game/cell_record.h"
#include "tests/support/match.h"

#include <gtest/gtest.h>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

TEST(Match, LevelOneBeatsAPassiveSideInEveryShortGame)
{
    for (unsigned game = 0; game < 10; ++game) {
        Match_rules rules;
        rules.tick_limit = 2000;
        Match match(rules, 500 + game);
        const int brain = static_cast<int>(game % 2);
        match.set_brain(brain, 1, game);
        const Match_result result = match.play();
        EXPECT_EQ(result.winner, brain) << "game " << game << " after " << result.ticks << " ticks";
        EXPECT_TRUE(match.end().is_out(1 - brain)) << game;
    }
}

TEST(Match, EachSideSeesOnlyWhatItsRevealAllows)
{
    Match_rules rules;
    rules.sides = {0, 3};
    Match match(rules, 77);
    match.set_brain(0, 2, 1);
    match.set_brain(3, 2, 2);
    for (int tick = 0; tick < 150 && match.step(); ++tick) {
        for (int side : rules.sides) {
            const Board& view = match.view(side);
            for (int i = 0; i < cell_count; ++i) {
                const Cell& seen = view.cells[i];
                const Cell& real = match.board().cells[i];
                // The record path carries everything a record holds: what
                // the view has is the server's cell as of its last change,
                // but for vectors that the attack key gave without a change.
                if (!real.changed) {
                    Cell a = seen;
                    Cell b = real;
                    a.vectors.fill(false);
                    b.vectors.fill(false);
                    EXPECT_EQ(record_of(a), record_of(b)) << i;
                }
                // A cell is in sight only near one of the side's cells
                // (or where one of them once was).
                if (!seen.explored)
                    continue;
                bool near_own = false;
                for (const Cell& o : view.cells)
                    near_own = near_own || (o.revealed && std::abs(o.column - seen.column) <= reveal_columns &&
                                            std::abs(o.row - seen.row) <= reveal_rows);
                ASSERT_TRUE(near_own) << "side " << side << " sees " << seen.column << "," << seen.row;
            }
        }
    }
}

TEST(Match, TheSameSeedsPlayTheSameGame)
{
    Match_rules rules;
    rules.tick_limit = 400;
    Match_result results[2];
    for (Match_result& r : results) {
        Match match(rules, 31);
        match.set_brain(0, 3, 4);
        match.set_brain(1, 2, 5);
        r = match.play();
    }
    EXPECT_EQ(results[0].winner, results[1].winner);
    EXPECT_EQ(results[0].ticks, results[1].ticks);
    EXPECT_EQ(results[0].cells, results[1].cells);
}

TEST(Match, TheTickLimitEndsAGameWithoutWinner)
{
    Match_rules rules;
    rules.tick_limit = 5;
    Match match(rules, 2);  // two passive sides
    const Match_result result = match.play();
    EXPECT_EQ(result.winner, -1);
    EXPECT_EQ(result.ticks, 5);
    EXPECT_FALSE(match.step());
}

}  // namespace
