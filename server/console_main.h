#pragma once
// The server with its control panel on the terminal: commands from standard
// input, the player count and the status on standard output, error boxes on
// standard error. End of input, "exit", SIGINT and SIGTERM all do what the
// window's Exit does. Returns the program's exit status.

#include "server/server_config.h"

namespace hexmarch {

int run_console(const Server_config& config);

class Console_input;
class Console_panel;

// Hands the panel each line of input until "exit", the end of input or a
// termination request; a line too long for a command is refused with a
// complaint, and the next one is read as usual.
void serve_console_commands(Console_input& input, Console_panel& panel);

}  // namespace hexmarch
