#pragma once
// The score screen's data: each side's cells over the game, noted by the
// window about once a second of game time, and what the screen says at the
// end (winner, game length, the player's best moment). Pure data and
// functions; window thread only.

#include "client/game_status.h"
#include "client/side_list.h"

#include <array>
#include <string>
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

}  // namespace hexmarch
