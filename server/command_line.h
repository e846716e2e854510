#pragma once
// The server program's options.

#include "server/game_options.h"

#include <cstdint>
#include <string>

namespace hexmarch {

enum class Program_mode { window, console, help, version, usage_error };

struct Command_line {
    Program_mode mode = Program_mode::window;
    std::string bad_argument;  // with usage_error
    std::int32_t port = 0;     // --port N, else the game's port
    int speed = 1;             // --speed N: the game's clock runs N times as fast
    int time_limit_minutes = Game_options{}.time_limit_minutes;  // --time-limit MINUTES
};

inline constexpr int fastest_speed = 10;

// Without a window (a build with no GUI) the console is the default.
Command_line parse_command_line(int argc, const char* const* argv, bool have_window);

std::string usage_text();
inline constexpr const char* version_text = "hexmarch-server 1.0\n";

}  // namespace hexmarch
