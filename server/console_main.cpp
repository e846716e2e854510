#include "server/console_main.h"

#include "common/console_input.h"
#include "common/error_box.h"
#include "common/exception.h"
#include "game/random.h"
#include "game/board.h"
#include "server/computer_players.h"
#include "server/console_panel.h"
#include "server/server.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace hexmarch {
namespace {

// Feeds standard input to the panel line by line until "exit", the end of
// input or a termination request.
void read_commands(Console_input& input, Console_panel& panel)
{
    std::string pending;
    for (;;) {
        const Console_input::Event event = input.wait(pending);
        if (event == Console_input::Event::termination)
            return;
        if (event == Console_input::Event::end_of_input) {
            // A last line without its line feed still counts.
            if (!pending.empty())
                panel.execute(pending);
            return;
        }
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!panel.execute(line))
                return;
        }
    }
}

}  // namespace

int run_console(std::int32_t port, int speed, int time_limit_minutes)
{
    install_error_box(server_error_caption, {});
    std::optional<Console_input> input;
    try {
        input.emplace();
    } catch (const Exception&) {
        std::cerr << "hexmarch-server: cannot handle the termination signals\n";
        return 1;
    }
    Server server(default_random_source(), Server_settings{.port = port, .speed = speed});
    Game_options options;
    options.time_limit_minutes = time_limit_minutes;
    std::unique_ptr<Computer_players> bots;
    Console_panel panel(server, std::cout, std::cerr, options);
    {
        // The server's threads leave the termination requests to this one,
        // whose wait on standard input they end.
        const Console_input::Requests_held held;
        // The error (the port is in use) has been written; nobody could join.
        if (!server.open(panel))
            return 1;
    }
    // Once the port is known. They end after the server has said "shut-down".
    bots = make_computer_players(server.port());
    panel.use_computer_players(bots.get());
    read_commands(*input, panel);
    panel.exit_server();
    // Before the panel goes: the server's threads show on it until they end.
    server.close();
    input->finished();
    return 0;
}

}  // namespace hexmarch
