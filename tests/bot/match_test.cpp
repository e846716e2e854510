// The match harness: brains against each other on the model, each seeing
// its side's board as the window client would, at their own pace or a
// person's.
#include "game/cell_record.h"
#include "tests/support/match.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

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

// The levels' order, with a few games each (the real rates come from
// bench_match_rates): a person's pace with the Easy brain beats Beginner,
// and each level beats the one below. Ten-minute games keep it quick; the
// time limit decides those still open.
struct Pairing {
    const char* name;
    int strong;
    bool strong_paced;
    int weak;
};

class Level_order : public ::testing::TestWithParam<Pairing> {};

TEST_P(Level_order, TheStrongerSideWinsMostGames)
{
    const Pairing& p = GetParam();
    constexpr int games = 6;
    int won = 0;
    for (int game = 0; game < games; ++game) {
        Match_rules rules;
        rules.time_limit_seconds = 10 * 60;
        Match match(rules, 2000u + static_cast<unsigned>(game));
        const int strong = game % 2;
        match.set_brain(strong, p.strong, 11u * game + 1,
                        p.strong_paced ? std::optional<Human_pace>(Human_pace{}) : std::nullopt);
        match.set_brain(1 - strong, p.weak, 11u * game + 2);
        const Match_result result = match.play();
        ASSERT_GE(result.winner, 0) << "every game ends";
        won += result.winner == strong ? 1 : 0;
    }
    EXPECT_GE(won, 4) << p.name << ": " << won << " of " << games;
}

INSTANTIATE_TEST_SUITE_P(Pairings, Level_order,
                         ::testing::Values(Pairing{"paced Easy vs Beginner", 1, true, 0},
                                           Pairing{"Easy vs Beginner", 1, false, 0},
                                           Pairing{"Normal vs Easy", 2, false, 1},
                                           Pairing{"Hard vs Normal", 3, false, 2}),
                         [](const ::testing::TestParamInfo<Pairing>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c)
                                 if (*c != ' ')
                                     name += *c;
                             return name;
                         });

// A person's pace: at most one press a second, each landing 1.5 s or more
// after the tick it answers; the same brain at its own pace presses more.
TEST(Match, AHumanPaceMakesAPressASecondAtMostAndEachLandsLate)
{
    Match_rules rules;
    Match match(rules, 5);
    match.set_brain(0, 3, 1, Human_pace{});
    match.set_brain(1, 3, 1);
    std::vector<int> landed;  // ticks at which side 0's presses reached the board
    for (int tick = 1; tick <= 150 && match.step(); ++tick)
        for (int n = static_cast<int>(landed.size()); n < match.presses_applied(0); ++n)
            landed.push_back(tick);
    ASSERT_GT(landed.size(), 20u);
    EXPECT_GT(match.presses_applied(1), 3 * match.presses_applied(0));
    // The first look is at tick 1: nothing lands before 1.5 s after it.
    EXPECT_GE(landed.front(), 1 + 4);
    for (std::size_t k = 1; k < landed.size(); ++k)
        EXPECT_GE((landed[k] - landed[k - 1]) * match_tick_seconds, 1.0 - 1e-9) << "at tick " << landed[k];
}

TEST(Match, TheTimeLimitEndsAGameWithTheSideHoldingMostCellsAsWinner)
{
    // Easy against nobody for two minutes: not long enough to win outright.
    Match_rules rules;
    rules.time_limit_seconds = 120;
    Match match(rules, 3);
    match.set_brain(1, 1, 1);
    const Match_result result = match.play();
    EXPECT_EQ(result.ticks, 300);
    EXPECT_TRUE(result.time_up);
    EXPECT_EQ(result.winner, 1);
    EXPECT_GT(result.cells[1], result.cells[0]);
    EXPECT_FALSE(match.end().is_out(0)) << "the passive side still held its bases";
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
