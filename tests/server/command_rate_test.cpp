#include "server/command_rate.h"

#include <gtest/gtest.h>

namespace hexmarch {
namespace {

using namespace std::chrono_literals;

int passed(Command_rate& rate, Command_rate::Clock::time_point at, int tries)
{
    int count = 0;
    for (int i = 0; i < tries; ++i)
        count += rate.take(at);
    return count;
}

TEST(Command_rate, PassesTwoSecondsWorthAtOnceThenTheRate)
{
    const auto start = Command_rate::Clock::time_point{} + 1h;
    Command_rate rate(100, start);
    EXPECT_EQ(passed(rate, start, 1000), 200);
    EXPECT_EQ(passed(rate, start + 100ms, 1000), 10);
    // A steady sender at the rate is never cut.
    int steady = 0;
    for (int ms = 110; ms < 10'110; ms += 10)
        steady += rate.take(start + std::chrono::milliseconds(ms));
    EXPECT_EQ(steady, 1000);
    // A pause fills the bucket no further than two seconds' worth.
    EXPECT_EQ(passed(rate, start + 1h, 1000), 200);
}

}  // namespace
}  // namespace hexmarch
