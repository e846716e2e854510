#pragma once
// The server with its control panel window (server/qt/ or server/win32/,
// whichever the build has). Free of the window system's headers, so that
// the program's main can call it.

#include "server/server_config.h"

namespace hexmarch {

// Runs until the operator exits; returns the program's exit status.
int run_control_panel(int argc, char** argv, const Server_config& config);

}  // namespace hexmarch
