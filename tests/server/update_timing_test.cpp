/*
 * Feeds Update_timing a scripted list of clock readings and checks after each one whether a tick
 * is due, how much time it covers and how long to sleep. One object takes a whole list in order,
 * so what a row expects depends on the rows before it.
 */
#include "server/update_timing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace hexmarch {
namespace {

struct Pass {
    std::uint32_t now_ms;
    bool tick_due;
    std::uint32_t elapsed_ms;
    std::uint32_t sleep_ms;
};

void expect_passes(std::initializer_list<Pass> passes)
{
    Update_timing timing;
    for (const Pass& pass : passes) {
        const Update_step step = timing.pass(pass.now_ms);
        EXPECT_EQ(step.tick_due, pass.tick_due) << "at " << pass.now_ms;
        EXPECT_EQ(step.elapsed_ms, pass.elapsed_ms) << "at " << pass.now_ms;
        EXPECT_EQ(step.sleep_ms, pass.sleep_ms) << "at " << pass.now_ms;
    }
}

TEST(Update_timing, FirstPassSleepsAWholePeriodThenTicksEvery400ms)
{
    expect_passes({
        {1000, false, 0, 400},
        {1399, false, 0, 1},
        {1400, true, 400, 0},
        {1400, false, 0, 400},
        {1803, true, 403, 0},
    });
}

TEST(Update_timing, TickWhoseWorkOverranIsFollowedAtOnceByTheNext)
{
    // Ticks are measured from the time read before the work.
    expect_passes({
        {0, false, 0, 400},
        {400, true, 400, 0},
        {900, true, 500, 0},
        {901, false, 0, 399},
    });
}

// From 4294967200 to 100 is 196 ms in unsigned arithmetic, which would leave 204 to sleep. The row
// expects 400: the wrapped reading restarts the period at 100, so the tick falls at 500.
TEST(Update_timing, WrappedCounterCountsZeroAndTicksGoOn400msLater)
{
    expect_passes({
        {4294966800u, false, 0, 400},
        {4294967200u, true, 400, 0},
        {4294967295u, false, 0, 305},
        {100, false, 0, 400},
        {499, false, 0, 1},
        {500, true, 400, 0},
    });
}

}  // namespace
}  // namespace hexmarch
