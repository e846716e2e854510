// The server program: the control panel window, or with --console the
// console server (on Linux the separate console program, which carries no
// window toolkit).

#include "server/run_control_panel.h"
#include "server/server_program.h"

#ifdef _WIN32
#include "gui/win32/program_answer.h"
#else
#include "common/program_exec.h"
#include "common/system.h"

#include <iostream>
#include <vector>
#endif

#include <string>

namespace {

#ifndef _WIN32
// The console program beside this one (a build tree), else where the
// installation puts it.
int hand_over_to_console(int argc, char** argv)
{
    const std::string folder = hexmarch::own_program_folder();
    const std::string program = hexmarch::first_executable(
        {folder + "/hexmarch-server-console", folder + "/" HEXMARCH_CONSOLE_FROM_PROGRAMS "/hexmarch-server-console"});
    if (program.empty()) {
        std::cerr << "hexmarch-server: the console server hexmarch-server-console is not installed\n";
        return 1;
    }
    std::vector<std::string> arguments(argv, argv + argc);
    hexmarch::replace_process(program, arguments);
    std::cerr << "hexmarch-server: cannot run " << program << ": "
              << hexmarch::system_error_text(hexmarch::last_system_error());
    return 1;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    hexmarch::Program_modes modes;
    modes.window = [&](const hexmarch::Command_line& line) {
        return hexmarch::run_control_panel(argc, argv, line.config);
    };
#ifdef _WIN32
    // A window program: it may have no output to print on.
    modes.answer = [](const std::string& text, bool error) { hexmarch::give_answer("Hexmarch Server", text, error); };
#else
    modes.console = [&](const hexmarch::Command_line&) { return hand_over_to_console(argc, argv); };
#endif
    return hexmarch::run_server_program(argc, argv, modes);
}
