#include "server/update_timing.h"

namespace hexmarch {

Update_step Update_timing::pass(std::uint32_t now_ms)
{
    if (!started || now_ms < last_ms) {
        started = true;
        last_ms = now_ms;
    }
    // Whole milliseconds, so that 400 ms is exactly the period and not a
    // hair below it as a difference of two scaled doubles can be.
    const std::uint32_t elapsed = now_ms - last_ms;
    if (elapsed >= tick_period_ms) {
        last_ms = now_ms;
        return {true, elapsed, 0};
    }
    return {false, 0, tick_period_ms - elapsed};
}

}  // namespace hexmarch
