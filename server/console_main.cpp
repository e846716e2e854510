#include "server/console_main.h"

#include "common/console_input.h"
#include "common/console_output.h"
#include "common/error_box.h"
#include "common/exception.h"
#include "game/board.h"
#include "server/computer_players.h"
#include "server/console_panel.h"
#include "server/metrics.h"
#include "server/game_host.h"
#include "server/server.h"
#include "server/server_log.h"

#include <memory>
#include <optional>
#include <string>

namespace hexmarch {

void serve_console_commands(Console_input& input, Console_panel& panel)
{
    for (std::string line;;) {
        switch (input.next(line)) {
        case Console_input::Event::line:
            if (!panel.execute(line))
                return;
            break;
        case Console_input::Event::too_long:
            panel.refuse_long_line(Console_input::longest_line);
            break;
        case Console_input::Event::end_of_input:
        case Console_input::Event::termination:
            return;
        }
    }
}

namespace {

// While it lives, error boxes are lines of the log.
struct Boxes_in_log {
    explicit Boxes_in_log(Server_log& log)
    {
        install_error_box(server_error_caption, [&log](const std::string&, const std::string& text) {
            const auto [peer, said] = split_peer_report(text);
            log.write("1", peer, said);
        });
    }
    ~Boxes_in_log() { install_error_box(server_error_caption, {}); }
    Boxes_in_log(const Boxes_in_log&) = delete;
    Boxes_in_log& operator=(const Boxes_in_log&) = delete;
};

}  // namespace

int run_console(const Server_config& config)
{
    // Written by a thread of its own, so that an output nobody reads holds
    // up neither the network nor the rules.
    Console_output output;
    const auto error_line = [&output](std::string line) {
        output.write(std::move(line), Console_output::standard_error);
    };
    Server_log log(error_line);
    if (!config.log_file.empty())
        if (const auto problem = log.open_file(config.log_file)) {
            error_line("hexmarch-server: " + *problem);
            return 1;
        }
    // Every box of the console server is a line of its log; the one game is
    // game 1.
    const Boxes_in_log boxes(log);
    std::optional<Console_input> input;
    try {
        input.emplace();
    } catch (const Exception&) {
        error_line("hexmarch-server: cannot handle the termination signals");
        return 1;
    }
    Metrics metrics;
    Ban_list bans(config.bans_file);
    if (const auto problem = bans.load()) {
        log.write("", "", *problem);
        return 1;
    }
    Server_settings settings = settings_from(config, &metrics, &bans);
    // A box here is a queued line (or a line appended to the log file), so
    // the server shows its reports where they arise.
    settings.boxes_wait = false;
    Game_options options;
    options.time_limit_minutes = config.time_limit_minutes;
    Game_host host(std::move(settings), host_settings_from(config), options);
    Server& server = host.first();
    std::unique_ptr<Computer_players> bots;
    Console_panel panel(server, output.stream(Console_output::standard_output),
                        output.stream(Console_output::standard_error), options);
    panel.use_host(&host);
    {
        // The server's threads leave the termination requests to this one,
        // whose wait on standard input they end.
        const Console_input::Requests_held held;
        // The error (the port is in use) has been written; nobody could join.
        if (!host.open(panel))
            return 1;
    }
    // Once the port is known. They end after the server has said "shut-down".
    bots = make_computer_players(server.port());
    panel.use_computer_players(bots.get());
    serve_console_commands(*input, panel);
    panel.exit_server();
    // Before the panel goes: the server's threads show on it until they end.
    host.close();
    input->finished();
    return 0;
}

}  // namespace hexmarch
