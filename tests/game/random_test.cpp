#include "game/random.h"
#include "tests/support/scripted_random.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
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

    Scripted_random below_top({max_draw - 1});
    EXPECT_EQ(random_int(below_top, 15, 30), 29);
}

TEST(Random, IntegersTruncateTowardZero)
{
    Scripted_random middle({16383});  // -5 + 4.9998: just below 0
    EXPECT_EQ(random_int(middle, -5, 5), 0);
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

TEST(Random, ClockSeededDrawsStayInRangeFromManyThreads)
{
    Clock_seeded_random source;
    std::vector<std::vector<int>> draws(4);
    std::vector<std::thread> threads;
    for (auto& mine : draws)
        threads.emplace_back([&source, &mine] {
            for (int i = 0; i < 5000; ++i)
                mine.push_back(source.draw());
        });
    for (auto& t : threads)
        t.join();
    std::set<int> distinct;
    for (const auto& mine : draws)
        for (int r : mine) {
            ASSERT_GE(r, 0);
            ASSERT_LE(r, max_draw);
            distinct.insert(r);
        }
    // 20000 fair draws over 32768 values give about 14000 distinct ones.
    EXPECT_GT(distinct.size(), 10000u);
}

}  // namespace
