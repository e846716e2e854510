// hexmarch-bot [--level LEVEL] [--name NAME] [--port N] [HOST]: a computer
// player on the game that the server at HOST runs.

#include "bot/bot_command_line.h"
#include "bot/bot_player.h"
#include "common/error_box.h"
#include "common/outermost.h"
#include "common/termination_requests.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    using namespace hexmarch;
    // No floating-point traps: they belong to the threads that run the
    // rules, which are the server's.
    const Bot_command_line line = parse_bot_command_line(argc, argv);
    switch (line.action) {
    case Bot_command_line::Action::help:
        std::fputs(bot_usage_text, stdout);
        return 0;
    case Bot_command_line::Action::version:
        std::fputs(bot_version_text, stdout);
        return 0;
    case Bot_command_line::Action::usage_error:
        std::fprintf(stderr, "hexmarch-bot: %s\n", line.problem.c_str());
        std::fputs(bot_usage_text, stderr);
        return bot_usage_error_status;
    case Bot_command_line::Action::run:
        break;
    }
    install_error_box("hexmarch-bot", {});

    // Behind the outermost handler, as every thread entry is: anything
    // thrown is told and ends the player with status 1.
    int status = 1;
    run_guarded(Place::client_main, [&] {
        // Before any thread starts, which on POSIX inherits the blocked signals.
        Termination_requests termination;
        const auto stop_requested = [&termination] { return termination.wait_for(std::chrono::milliseconds(20)); };
        Bot_player player(line);
        status = player.run(stop_requested);
    });
    return status;
}
