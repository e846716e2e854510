#pragma once
// The numbers of the rules, in one place: the tick, the commands and the
// computer player's planning all read them here, so a change to a rule
// changes what the planner expects with it. Constants only; any thread.

namespace hexmarch::rules {

// The clock: a tick every 0.4 s of game time.
inline constexpr double tick_seconds = 0.4;

// A base makes this many troops per second per percent of its size.
inline constexpr double production_per_size = 0.01 * 10;
// Every cell with troops loses this many per second under attrition.
inline constexpr double attrition_rate = 0.05;
// Troops a base keeps back when it feeds its vectors.
inline constexpr double base_reserve = 80;
// Seconds a march order waits on each cell before it moves on.
inline constexpr double march_step_delay = 2;

// A vector moves (height difference * flow_per_height + flow_level) troops
// per second, downhill more, uphill less.
inline constexpr double flow_level = 20;
inline constexpr double flow_per_height = 0.5;
// A climb this high moves nothing.
inline constexpr double steep_climb = flow_level / flow_per_height;

// Combat: each attacker of a cell with x troops, its side t in all, takes
// (t / x) * its troops * defender_loss * loss_rate per second from the
// defender and loses (x / t) * x * loss_rate per second itself.
inline constexpr double defender_loss = 0.8;
inline constexpr double loss_rate = 0.1;
// What the winner of a cell finds in it.
inline constexpr double captured_troops = 10;
// So attackers with t troops in all take about t * t / x times this from the
// defender in one tick.
inline constexpr double defender_loss_per_tick = defender_loss * loss_rate * tick_seconds;

// Fill and scuttle: troops a cell needs to fill, and the steps of both.
inline constexpr double fill_troops = 99.9;
inline constexpr double fill_step = 10;
inline constexpr double scuttle_step = 10;

}  // namespace hexmarch::rules
