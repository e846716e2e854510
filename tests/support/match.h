#pragma once
// Plays computer players against each other on the model, as the server
// would run them but without a network or a clock: the board advances in
// ticks of 0.4 s, every side sees the game only through its own board, filled
// from the records of each update with the explore reveal as the window
// client fills it, and acts only through the presses its brain gives, applied
// with the server's player commands for that side. A side without a brain
// gives no orders. One Match is one game, from one thread.

#include "bot/brain.h"
#include "game/board.h"
#include "game/game_end.h"
#include "tests/support/seeded_random.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace hexmarch::testing {

struct Match_rules {
    std::vector<int> sides{0, 1};  // slots in play, placed in this order
    int bases = 2;
    bool group_bases = true;
    bool explore = true;
    bool hide_enemy_vectors = true;
    bool attrition = true;
    bool disrupt = false;
    int tick_limit = 3000;
};

struct Match_result {
    int winner = -1;  // -1 when the tick limit came first
    int ticks = 0;
    std::array<int, sides> cells{};  // cells each side holds at the end
};

inline constexpr double match_tick_seconds = 0.4;

class Match {
public:
    Match(const Match_rules& rules, unsigned seed);

    // Gives the side a brain of that level; sides without one stay passive.
    void set_brain(int side, int level, unsigned seed);

    // One tick: the rules, the update to every side, the end check, then
    // each brain's presses. False once the game is over.
    bool step();
    Match_result play();

    const Board& board() const { return *server; }
    const Board& view(int side) const { return *views[side]; }
    const Game_end& end() const { return ending; }
    int ticks() const { return tick_count; }

private:
    Match_rules rules;
    Seeded_random draws;
    std::unique_ptr<Board> server = std::make_unique<Board>();
    std::array<std::unique_ptr<Board>, sides> views;
    std::array<std::optional<Brain_state>, sides> brains;
    Game_end ending;
    int tick_count = 0;
    bool over = false;

    void send_whole_board();
    void send_update();
};

}  // namespace hexmarch::testing
