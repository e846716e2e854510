#pragma once
// The score screen's data: each side's cells over the game, noted by the
// window about once a second of game time, and what the screen says at the
// end (winner, game length, the player's best moment). Pure data and
// functions; window thread only.

#include "client/game_status.h"
#include "client/side_list.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace hexmarch {

struct Score_sample {
    int seconds = 0;  // game time
    std::array<int, sides> cells{};
};

class Score_history {
public:
    // Notes the figures when a new second of game time has come (or the
    // game has just been won); a clock that went back is a new game, which
    // starts a new history.
    void note(const Status_facts& facts, const std::array<Side_figures, sides>& figures);
    const std::vector<Score_sample>& samples() const { return kept; }
    void clear() { kept.clear(); }

private:
    std::vector<Score_sample> kept;
    bool won = false;
};

struct Score_summary {
    std::string winner;       // "Red (Ann) wins"
    std::string length;       // "Game length: 6:40"
    std::string best_moment;  // "Your best moment: 52 cells at 4:10"
    std::vector<std::int32_t> sides;  // in the chart, each with a line
};

Score_summary score_summary(const Score_history& history, const Status_facts& facts);

// The chart's lines, toolkit-free: each side's cells over the game's time
// as points across its area, 0 to 1 from the left (the game's start to its
// last sample) and 0 to 1 up from the bottom (none to the most cells any
// shown side held, which the chart labels at its top).
struct Chart_point {
    double across = 0;
    double up = 0;
};
struct Score_chart_lines {
    int most_cells = 1;
    std::vector<std::pair<std::int32_t, std::vector<Chart_point>>> lines;  // by side
};
Score_chart_lines score_chart_lines(const std::vector<Score_sample>& samples, const std::vector<std::int32_t>& sides);
inline constexpr const char* score_chart_caption = "cells over the game's time";

}  // namespace hexmarch
