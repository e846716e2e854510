#pragma once
// What both server programs (the panel program and the console server) do
// with their command line: help, version and usage errors are answered
// here; the console runs here unless the caller hands it elsewhere; the
// window is the caller's. The main thread, once.

#include "server/command_line.h"

#include <functional>
#include <string>

namespace hexmarch {

struct Program_modes {
    // The control panel window; none in a program without one.
    std::function<int(const Command_line&)> window;
    // What --console does; none: the console server in this process.
    std::function<int(const Command_line&)> console;
    // Where help, version and usage errors go (error: a usage error's);
    // none: standard output or error.
    std::function<void(const std::string& text, bool error)> answer;
};

// Returns the program's exit status.
int run_server_program(int argc, char** argv, const Program_modes& modes);

}  // namespace hexmarch
