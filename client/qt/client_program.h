#pragma once
// The client program after its command line: joins the server at host:port,
// shows the window and runs the event loop until the window closes or Exit
// is chosen. A failure to start (no server, no answer) is shown in the error
// box and the window is never shown. Needs the QApplication.

#include <cstdint>
#include <string>

namespace hexmarch {

// The program's exit status: 0 once the window has run, 1 when it could
// not start.
int run_client(const std::string& host, std::int32_t port);

// Closes every client window as its close button does (for SIGINT and
// SIGTERM).
void close_client_windows();

}  // namespace hexmarch
