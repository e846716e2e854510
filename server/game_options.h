#pragma once
// The options an operator sets on the control panel, read at each start.

namespace hexmarch {

struct Game_options {
    bool explore = true;
    bool hide_enemy_vectors = true;
    bool attrition = true;
    bool disrupt = false;
    bool group_bases = true;
    int bases = 2;  // per player, 1..9
};

inline constexpr int min_bases = 1;
inline constexpr int max_bases = 9;

}  // namespace hexmarch
