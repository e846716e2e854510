#pragma once
// The computer player's decisions: from the board one side sees (its own
// copy, as the window client keeps it, explore reveal included) and a little
// state of its own to the presses of this tick. No clock, no network and no
// hidden randomness: the same view, state and seed give the same presses, so
// that strength can be measured on the model alone.
//
// Levels (bot/levels.h): 0 plays slowly, a decision every few ticks and one
// press at a time, expands and defends, and attacks only when it is far the
// stronger; 1 expands and defends (and takes enemy cells next to its own
// when it is plainly stronger there); 2 also gathers troops behind its
// fronts, picks on the weakest neighbour, marches and fills water toward a
// target; 3 also chooses its targets (weak bases, cells cut off from their
// bases), waits until an attack is strong enough before it strikes, and
// scuttles a base that is about to fall while it has another. Every level
// keeps its bases out of attacks, so their reserve stays home, and never
// scuttles its last base.
//
// Call decide once per update of the view, from one thread.

#include "bot/commands.h"
#include "bot/levels.h"
#include "game/geometry.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace hexmarch {

class Board;

struct Brain_state {
    int level = lowest_level;
    std::mt19937 random;  // ties between equal choices
    int tick = 0;         // decisions made so far
    // A player slower than the level (the match harness's human pace): the
    // presses it may make this tick, -1 for the level's own budget, and how
    // many ticks its presses take to reach the board, during which it trusts
    // what it ordered.
    int press_budget = -1;
    int lag_ticks = 0;
    // The vectors last ordered for each cell and when: updates show a cell's
    // vectors only with its next change, so a fresh order counts as done.
    std::array<std::int8_t, cell_count> ordered_mask{};
    std::array<int, cell_count> ordered_at{};
    // Cells on a march line, left alone until that tick.
    std::array<int, cell_count> marching_until{};
    // Level 3: the enemy cell the next attack is gathered against, and
    // whether it has been launched.
    int target = -1;
    bool launched = false;
    int filling = -1;         // the water cell being filled, -1 for none
    int explore_target = -1;  // the unseen cell it heads for while no enemy is in sight
    // Steps from the cell it heads for, kept a few ticks.
    std::array<float, cell_count> to_target{};
    int measured_target = -2;
    int measured_at = 0;
};

Brain_state make_brain_state(int level, unsigned seed);

// Ticks from one decision of the level to its next: 1 but for Beginner.
int decision_interval(int level);

// The presses of this tick for the side, at most a few, in the order to send them.
std::vector<Player_command> decide(const Board& view, int side, Brain_state& state);

}  // namespace hexmarch
