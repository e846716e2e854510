/*
 * Checks how raw draws from 0 to max_draw become bounded numbers, with scripted draws in place of
 * chance. A script goes straight into random_int or random_real, so the expected result follows
 * from the draw alone. The clock-seeded source cannot be predicted and is held to range and spread
 * instead. The last test swaps one board's source for a script.
 */
#include "game/board.h"
#include "game/random.h"
#include "tests/support/scripted_random.h"

#include <gtest/gtest.h>

#include <set>
#include <memory>
#include <vector>

using namespace hexmarch;
using hexmarch::testing::Scripted_random;

namespace {

TEST(Random, ForcedDrawsHitBothEnds)
{
    Scripted_random low({0});
    EXPECT_EQ(random_int(low, 15, 30), 15);
    EXPECT_EQ(random_real(low, -2.5, 7.0), -2.5);

    Scripted_random high({max_draw});
    EXPECT_EQ(random_int(high, 15, 30), 30);
    EXPECT_EQ(random_real(high, -2.5, 7.0), 7.0);
    EXPECT_EQ(random_real(high, 0, 6), 6.0);

    // 15 + 15 * 32766 / 32767 is about 29.9995, which is cut to 29: of the scripted draws only the
    // top one reaches 30.
    Scripted_random below_top({max_draw - 1});
    EXPECT_EQ(random_int(below_top, 15, 30), 29);
}

TEST(Random, IntegersTruncateTowardZero)
{
    Scripted_random middle({16383});  // -5 + 4.9998: just below 0
    EXPECT_EQ(random_int(middle, -5, 5), 0);
    // Rounding down would give -3 here; cutting toward zero gives -2.
    Scripted_random quarter({8192});  // -5 + 2.5: -2.5
    EXPECT_EQ(random_int(quarter, -5, 5), -2);
}

TEST(Random, ScriptedDrawsComeInOrderThenRepeatTheLast)
{
    Scripted_random script({5, 32767, 0});
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(script.draw());
    EXPECT_EQ(seen, (std::vector<int>{5, 32767, 0, 0, 0}));
    EXPECT_EQ(script.draws_taken(), 5);
}

TEST(Random, ClockSeededDrawsStayInRangeAndSpread)
{
    Clock_seeded_random source;
    std::set<int> distinct;
    for (int i = 0; i < 20000; ++i) {
        const int r = source.draw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, max_draw);
        distinct.insert(r);
    }
    // 20000 fair draws over 32768 values give about 14000 distinct ones.
    EXPECT_GT(distinct.size(), 10000u);
}

TEST(Random, EachBoardDrawsFromItsOwnSourceUntilOneIsForced)
{
    auto first = std::make_unique<Board>();
    auto second = std::make_unique<Board>();
    EXPECT_NE(&first->random(), &second->random());
    Scripted_random script({7});
    first->set_random_source(script);
    EXPECT_EQ(first->random().draw(), 7);
}

}  // namespace
