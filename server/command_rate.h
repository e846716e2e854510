#pragma once
// The rate limit of one connection's commands: a bucket that fills at the
// rate (commands a second) up to two seconds' worth, and that each command
// takes one from. A command that finds it empty is to be dropped (and
// counted), never waited for, so that a flood costs the server nothing but
// the reading. Belongs to one connection; used by the thread that reads it.

#include <chrono>

namespace hexmarch {

class Command_rate {
public:
    using Clock = std::chrono::steady_clock;

    explicit Command_rate(int per_second, Clock::time_point now = Clock::now());

    // True when a command at now may pass.
    bool take(Clock::time_point now);

private:
    double per_second;
    double most;
    double left;
    Clock::time_point filled;
};

}  // namespace hexmarch
