#pragma once
// The server with its control panel on the terminal: commands from standard
// input, the player count and the status on standard output, error boxes on
// standard error. End of input, "exit", SIGINT and SIGTERM all do what the
// window's Exit does. Returns the program's exit status.

#include <cstdint>

namespace hexmarch {

int run_console(std::int32_t port, int speed, int time_limit_minutes);

}  // namespace hexmarch
