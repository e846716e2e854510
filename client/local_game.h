#pragma once
// A game the player's window serves itself: "Play against the computer".
// The setup the dialog fills in (opponents, their level, the game options
// the server's console takes, the game speed), and Local_game, which runs
// it: the server in console mode on a free loopback port, the window's own
// join, the computer players, and the console's "start" once everyone is
// in. The programs are found beside the window's binary, then on PATH.
//
// Window thread only: Local_game is driven by poll(), which never waits,
// from the window's timer. Destroying it ends the server and the computer
// players (common/child_program.h).

#include "common/child_program.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hexmarch {

struct Computer_level {
    const char* name;      // shown in the dialog
    const char* argument;  // what hexmarch-bot's --level is given (bot/levels.h)
    const char* description;
};

// Easiest first: a first game suggests the first.
inline constexpr std::array<Computer_level, 4> computer_levels{{
    {"Beginner", "0", "the easiest, for a first game: slow, and holds back"},
    {"Easy", "1", "expands and defends"},
    {"Normal", "2", "also gathers troops and attacks the weakest neighbour"},
    {"Hard", "3", "also picks its targets"},
}};

// One of the server console's on/off switches, as the control panel shows it.
struct Game_switch {
    const char* console_word;
    const char* label;
    bool on_by_default;
};

inline constexpr std::array<Game_switch, 5> game_switches{{
    {"explore", "Explore (the board starts hidden)", true},
    {"hide-enemy-vectors", "Hide enemy vectors on empty cells", true},
    {"attrition", "Attrition", true},
    {"disrupt", "Disrupt", false},
    {"group-bases", "Group bases", true},
}};

inline constexpr int most_opponents = 5;
inline constexpr int fewest_bases = 1;
inline constexpr int most_bases = 9;
inline constexpr int fastest_game = 10;

struct Local_game_setup {
    int opponents = 1;  // 1..most_opponents
    int level = 0;      // index into computer_levels
    std::array<bool, game_switches.size()> switches{};
    int bases = 2;  // per player
    int speed = 1;  // the server's --speed

    Local_game_setup()
    {
        for (std::size_t i = 0; i < game_switches.size(); ++i)
            switches[i] = game_switches[i].on_by_default;
    }
};

// The computer players' names, by opponent (usable names, protocol/player_name.h).
inline constexpr std::array<const char*, most_opponents> computer_names{{"Ada", "Blaise", "Curie", "Dirac", "Emmy"}};

// The command lines and console lines the setup comes to.
std::vector<std::string> server_arguments(const std::string& server_path, std::int32_t port, int speed);
std::vector<std::string> computer_arguments(const std::string& bot_path, const Local_game_setup& setup, int opponent,
                                            std::int32_t port);
// The option lines written before "start".
std::string console_option_lines(const Local_game_setup& setup);

// The first lines of the boxes when a game against the computer fails: it
// cannot be started, or it ended before everyone was in.
inline constexpr const char* cannot_start_local_game = "Cannot start a game against the computer.";
inline constexpr const char* local_game_did_not_begin = "The game against the computer could not begin.";

inline constexpr const char* server_program_name = "hexmarch-server";
inline constexpr const char* computer_program_name = "hexmarch-bot";

class Local_game {
public:
    enum class Event {
        none,
        join,     // the server listens: the window joins 127.0.0.1 on port(), then calls joined()
        started,  // everyone is in and "start" has been written
        failed,   // failure() says why; the game is over
    };

    // Starts the server. Throws Exception when a program is missing or
    // cannot be started.
    explicit Local_game(const Local_game_setup& setup);
    ~Local_game();
    Local_game(const Local_game&) = delete;
    Local_game& operator=(const Local_game&) = delete;

    Event poll();
    // The window has joined: the computer players go next.
    void joined();
    // A fresh game with everyone already in ("stop", then "start").
    bool new_game();

    std::int32_t port() const { return game_port; }
    const Local_game_setup& setup() const { return chosen; }
    const std::string& failure() const { return failure_text; }
    // The server still runs.
    bool serving();

    // How long the server and players may take to be in.
    static constexpr auto start_limit = std::chrono::seconds(20);

private:
    enum class Stage { server_starting, joining, players_joining, running, failed };
    Event fail(const std::string& text);

    Local_game_setup chosen;
    std::string computer_path;
    std::int32_t game_port = 0;
    std::unique_ptr<Child_program> server;
    std::vector<std::unique_ptr<Child_program>> computers;
    Stage stage = Stage::server_starting;
    int players = 0;  // as the server last said
    std::chrono::steady_clock::time_point began;
    std::string failure_text;
};

}  // namespace hexmarch
