#pragma once
// Plays computer players against each other on the model, as the server
// would run them but without a network or a clock: the board advances in
// ticks of 0.4 s, every side sees the game only through its own board, filled
// from the records of each update with the explore reveal as the window
// client fills it, and acts only through the presses its brain gives, applied
// with the server's player commands for that side. A side without a brain
// gives no orders. A brain may play at a person's pace: at most one press a
// second, each landing a reaction time after what it answers was seen. The
// game ends as the server ends it, at the time limit at the latest. One
// Match is one game, from one thread.

#include "bot/brain.h"
#include "game/board.h"
#include "game/game_end.h"
#include "game/rules.h"
#include "tests/support/seeded_random.h"

#include <array>
#include <deque>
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
    double time_limit_seconds = default_time_limit_seconds;  // 0: none
    int tick_limit = 0;  // a stop without a winner after this many ticks; 0: none
};

struct Match_result {
    int winner = -1;  // -1 when the tick limit came first
    bool time_up = false;  // the winner held the most cells at the time limit
    int ticks = 0;
    std::array<int, sides> cells{};  // cells each side holds at the end
};

// A person at the mouse, as slow as a newcomer is quick.
struct Human_pace {
    double seconds_per_press = 1.0;
    double reaction_seconds = 1.5;  // rounded up to whole ticks
};

inline constexpr double match_tick_seconds = rules::tick_seconds;

class Match {
public:
    Match(const Match_rules& rules, unsigned seed);

    // Gives the side a brain of that level, at its own pace or a person's;
    // sides without one stay passive.
    void set_brain(int side, int level, unsigned seed, std::optional<Human_pace> pace = std::nullopt);

    // One tick: the rules, the update to every side, the end check, then
    // each brain's presses. False once the game is over.
    bool step();
    Match_result play();

    const Board& board() const { return *server; }
    const Board& view(int side) const { return *views[side]; }
    const Game_end& end() const { return ending; }
    int ticks() const { return tick_count; }
    // The side's presses that have reached the board so far.
    int presses_applied(int side) const { return players[side] ? players[side]->applied : 0; }

private:
    Match_rules rules;
    Seeded_random draws;
    std::unique_ptr<Board> server = std::make_unique<Board>();
    std::array<std::unique_ptr<Board>, sides> views;
    struct Paced_press {
        int due_tick;
        Player_command command;
    };
    struct Player {
        Brain_state brain;
        std::optional<Human_pace> pace;
        double press_credit = 0;  // seconds saved toward the next press
        std::deque<Paced_press> pending;
        int applied = 0;
    };
    std::array<std::optional<Player>, sides> players;
    Game_end ending;
    int tick_count = 0;
    bool over = false;

    void send_whole_board();
    void send_update();
    void play_side(int side, Player& player);
};

}  // namespace hexmarch::testing
