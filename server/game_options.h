#pragma once
// The options an operator sets on the control panel, read at each start.

#include "game/game_end.h"

namespace hexmarch {

struct Game_options {
    bool explore = true;
    bool hide_enemy_vectors = true;
    bool attrition = true;
    bool disrupt = false;
    bool group_bases = true;
    int bases = 2;  // per player, 1..9
    // At this much game time the side holding the most cells wins; 0: none.
    int time_limit_minutes = static_cast<int>(default_time_limit_seconds / 60);
};

inline constexpr int min_bases = 1;
inline constexpr int max_bases = 9;
inline constexpr int most_time_limit_minutes = 24 * 60;

}  // namespace hexmarch
