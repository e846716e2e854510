// hexmarch-bot [--level LEVEL] [--name NAME] [--port N] [HOST]: a computer
// player on the game that the server at HOST runs.

#include "bot/bot_command_line.h"
#include "bot/bot_player.h"
#include "common/error_box.h"
#include "common/exception.h"
#include "common/fp_traps.h"

#include <csignal>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    using namespace hexmarch;
    enable_fp_traps();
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

    // The termination signals are taken by the main loop's wait, never by a
    // handler: blocked here, before any thread starts, so every thread
    // inherits the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    const auto stop_requested = [&stop_signals] {
        const timespec pause{0, 20'000'000};
        return sigtimedwait(&stop_signals, nullptr, &pause) > 0;
    };

    try {
        Bot_player player(line);
        return player.run(stop_requested);
    } catch (const Exception& error) {
        error_box(error.report());
        return 1;
    }
}
