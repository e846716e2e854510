/*
 * Refills only when asked, from the time passed, so no timer is needed.
 */
#include "server/command_rate.h"

#include <algorithm>

namespace hexmarch {

Command_rate::Command_rate(int rate, Clock::time_point now)
    : per_second(rate), most(2.0 * rate), left(most), filled(now)
{
}

bool Command_rate::take(Clock::time_point now)
{
    // An earlier or equal time adds nothing and leaves filled alone.
    if (now > filled) {
        left = std::min(most, left + per_second * std::chrono::duration<double>(now - filled).count());
        filled = now;
    }
    if (left < 1.0)
        return false;
    left -= 1.0;
    return true;
}

}  // namespace hexmarch
