#pragma once
// When the update loop ticks, from a millisecond counter that wraps to 0
// after 2^32 ms. Ticks start 400 ms apart, measured from the time read
// before the previous tick's work, so a tick whose work overran is followed
// at once by the next. A counter that went backwards (it wrapped) restarts
// the measurement: that pass counts 0 ms.

#include <cstdint>

namespace hexmarch {

inline constexpr std::uint32_t tick_period_ms = 400;

struct Update_step {
    bool tick_due = false;
    std::uint32_t elapsed_ms = 0;  // since the last tick, when one is due
    std::uint32_t sleep_ms = 0;    // until the next is due, when none is
};

class Update_timing {
public:
    Update_step pass(std::uint32_t now_ms);

private:
    bool started = false;
    std::uint32_t last_ms = 0;
};

}  // namespace hexmarch
