#pragma once
// The client program after its command line. With a host it joins the
// server at host:port, shows the window and runs the event loop until the
// window closes or Exit is chosen; a failure to start (no server, no
// answer) is shown in the error box and the window is never shown. Without
// a host the window opens with no game (asking for the player's name the
// first time, unless --name gave one). Needs the QApplication.

#include "client/command_line.h"

namespace hexmarch {

// The program's exit status: 0 once the window has run, 1 when it could
// not start.
int run_client(const Command_line& line);

// Closes every client window as its close button does (for SIGINT and
// SIGTERM).
void close_client_windows();

}  // namespace hexmarch
