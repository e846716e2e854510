#pragma once
// The server program's options: the mode words, --config FILE, and every key
// of the configuration (server_config.h) as an option, "--KEY VALUE" or
// "--KEY=VALUE", which wins over the file.

#include "server/server_config.h"

#include <string>

namespace hexmarch {

enum class Program_mode { window, console, help, version, usage_error };

struct Command_line {
    Program_mode mode = Program_mode::window;
    // With usage_error: what is wrong, as the message says it (without the
    // program's name); show_usage when the usage text should follow.
    std::string problem;
    bool show_usage = false;
    std::string config_file;  // --config FILE
    Server_config config;
};

inline constexpr int usage_error_status = 2;

// Without a window (a build with no GUI) the console is the default. A bad
// value or option is refused before help and version are answered.
Command_line parse_command_line(int argc, const char* const* argv, bool have_window);

std::string usage_text();
inline constexpr const char* version_text = "hexmarch-server 1.0\n";

}  // namespace hexmarch
