#include "server/console_main.h"

#include "common/console_input.h"
#include "common/error_box.h"
#include "common/exception.h"
#include "game/random.h"
#include "game/board.h"
#include "server/console_panel.h"
#include "server/metrics.h"
#include "server/metrics_thread.h"
#include "server/server.h"
#include "server/server_log.h"

#include <iostream>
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

// While it lives, error boxes are lines of the log.
struct Boxes_in_log {
    explicit Boxes_in_log(Server_log& log)
    {
        install_error_box(server_error_caption,
                          [&log](const std::string&, const std::string& text) { log.write("1", "", text); });
    }
    ~Boxes_in_log() { install_error_box(server_error_caption, {}); }
    Boxes_in_log(const Boxes_in_log&) = delete;
    Boxes_in_log& operator=(const Boxes_in_log&) = delete;
};

}  // namespace

int run_console(const Server_config& config)
{
    Server_log log(std::cerr);
    if (!config.log_file.empty())
        if (const auto problem = log.open_file(config.log_file)) {
            std::cerr << "hexmarch-server: " << *problem << "\n";
            return 1;
        }
    // Every box of the console server is a line of its log; the one game is
    // game 1.
    const Boxes_in_log boxes(log);
    std::optional<Console_input> input;
    try {
        input.emplace();
    } catch (const Exception&) {
        std::cerr << "hexmarch-server: cannot handle the termination signals\n";
        return 1;
    }
    Metrics metrics;
    std::optional<Metrics_thread> metrics_thread;
    Server server(default_random_source(), Server_settings{.port = config.port, .speed = config.speed});
    Console_panel panel(server, std::cout, std::cerr);
    {
        // The server's threads leave the termination requests to this one,
        // whose wait on standard input they end.
        const Console_input::Requests_held held;
        if (config.metrics) {
            metrics_thread.emplace(metrics);
            if (const auto problem = metrics_thread->open(*config.metrics)) {
                log.write("", "", *problem);
                return 1;
            }
        }
        // The error (the port is in use) has been written; nobody could join.
        if (!server.open(panel))
            return 1;
        Metrics::set(metrics.games, 1);
    }
    read_commands(*input, panel);
    panel.exit_server();
    // Before the panel goes: the server's threads show on it until they end.
    server.close();
    input->finished();
    return 0;
}

}  // namespace hexmarch
