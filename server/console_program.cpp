// The console server: the server run from a terminal, a service manager or a
// test, linked without any window toolkit so that it carries none.

#include "server/server_program.h"

#include <iostream>

int main(int argc, char** argv)
{
    hexmarch::Program_modes modes;
#ifdef _WIN32
    // hexmarch-server.com, which a prompt runs for "hexmarch-server": it
    // serves only when asked with --console, since the program without it
    // is the control panel of hexmarch-server.exe.
    modes.window = [](const hexmarch::Command_line&) {
        std::cerr << "hexmarch-server: this is the console server, which runs with --console; "
                     "hexmarch-server.exe opens the control panel\n"
                  << hexmarch::usage_text();
        return hexmarch::usage_error_status;
    };
#endif
    return hexmarch::run_server_program(argc, argv, modes);
}
