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

#if defined(HEXMARCH_HAVE_GUI) && defined(_WIN32)
#include "gui/win32/program_answer.h"
#endif

#include <iostream>
#include <string>

namespace {

// The console face on Windows (hexmarch-server.com) runs only with
// --console: what would be the window is the .exe's.
#if defined(HEXMARCH_HAVE_GUI) || defined(HEXMARCH_CONSOLE_FACE)
constexpr bool have_window = true;
#else
constexpr bool have_window = false;
#endif

// Help, version and usage errors: a window program on Windows may have no
// output to print them on.
void answer(const std::string& text, bool error)
{
#if defined(HEXMARCH_HAVE_GUI) && defined(_WIN32)
    hexmarch::give_answer("Hexmarch Server", text, error);
#else
    (error ? std::cerr : std::cout) << text;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    hexmarch::enable_fp_traps();
    int status = 0;
    hexmarch::run_guarded(hexmarch::Place::server_main, [&] {
        const auto line = hexmarch::parse_command_line(argc, argv, have_window);
        switch (line.mode) {
        case hexmarch::Program_mode::help:
            answer(hexmarch::usage_text(), false);
            break;
        case hexmarch::Program_mode::version:
            answer(hexmarch::version_text, false);
            break;
        case hexmarch::Program_mode::usage_error:
            answer("hexmarch-server: unrecognised argument '" + line.bad_argument + "'\n" + hexmarch::usage_text(),
                   true);
            status = 2;
            break;
        case hexmarch::Program_mode::console:
            status = hexmarch::run_console(line.port, line.speed);
            break;
        case hexmarch::Program_mode::window:
#ifdef HEXMARCH_HAVE_GUI
            status = hexmarch::run_control_panel(argc, argv, line.port, line.speed);
#else
            answer("hexmarch-server: this is the console server, which runs with --console; "
                   "hexmarch-server.exe opens the control panel\n" + hexmarch::usage_text(),
                   true);
            status = 2;
#endif
            break;
        }
    });
    return status;
}
