#include "server/server_program.h"

#include "common/outermost.h"
#include "server/console_main.h"

#include <iostream>

namespace hexmarch {

int run_server_program(int argc, char** argv, const Program_modes& modes)
{
    // No floating-point traps here: this thread runs the control panel's
    // toolkit or the console's commands; the rules run on the server's
    // network loop, which has them.
    int status = 0;
    const auto say = [&modes](const std::string& text, bool error) {
        if (modes.answer)
            modes.answer(text, error);
        else
            (error ? std::cerr : std::cout) << text;
    };
    run_guarded(Place::server_main, [&] {
        const auto line = parse_command_line(argc, argv, static_cast<bool>(modes.window));
        switch (line.mode) {
        case Program_mode::help:
            say(usage_text(), false);
            break;
        case Program_mode::version:
            say(version_text, false);
            break;
        case Program_mode::usage_error:
            say("hexmarch-server: " + line.problem + "\n" + (line.show_usage ? usage_text() : std::string()), true);
            status = usage_error_status;
            break;
        case Program_mode::console:
            status = modes.console ? modes.console(line) : run_console(line.config);
            break;
        case Program_mode::window:
            status = modes.window(line);
            break;
        }
    });
    return status;
}

}  // namespace hexmarch
