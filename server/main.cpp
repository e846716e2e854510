// The server program: the control panel window, or with --console the same
// server run from a terminal.

#include "common/fp_traps.h"
#include "common/outermost.h"
#include "server/command_line.h"
#include "server/console_main.h"
#include "server/server.h"

#ifdef HEXMARCH_HAVE_GUI
#include "server/run_control_panel.h"
#endif

#include <iostream>

namespace {

#ifdef HEXMARCH_HAVE_GUI
constexpr bool have_window = true;
#else
constexpr bool have_window = false;
#endif

}  // namespace

int main(int argc, char** argv)
{
    hexmarch::enable_fp_traps();
    int status = 0;
    hexmarch::run_guarded(hexmarch::Place::server_main, [&] {
        const auto line = hexmarch::parse_command_line(argc, argv, have_window);
        switch (line.mode) {
        case hexmarch::Program_mode::help:
            std::cout << hexmarch::usage_text();
            break;
        case hexmarch::Program_mode::version:
            std::cout << hexmarch::version_text;
            break;
        case hexmarch::Program_mode::usage_error:
            std::cerr << "hexmarch-server: unrecognised argument '" << line.bad_argument << "'\n"
                      << hexmarch::usage_text();
            status = 2;
            break;
        case hexmarch::Program_mode::console:
            status = hexmarch::run_console(line.port, line.speed, line.time_limit_minutes);
            break;
        case hexmarch::Program_mode::window:
#ifdef HEXMARCH_HAVE_GUI
            status = hexmarch::run_control_panel(argc, argv, line.port, line.speed, line.time_limit_minutes);
#endif
            break;
        }
    });
    return status;
}
