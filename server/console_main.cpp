#include "server/console_main.h"

#include "common/console_input.h"
#include "common/console_output.h"
#include "common/error_box.h"
#include "common/exception.h"
#include "game/random.h"
#include "game/board.h"
#include "server/console_panel.h"
#include "server/server.h"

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

// Error boxes go to the queued error stream while it lives (the server's
// threads show them until the server has closed, which is before this goes).
class Error_boxes_on {
public:
    explicit Error_boxes_on(Console_output& errors)
    {
        install_error_box(server_error_caption, [&errors](const std::string& caption, const std::string& text) {
            errors.write(caption + ": " + text);
        });
    }
    ~Error_boxes_on() { install_error_box(server_error_caption, {}); }
    Error_boxes_on(const Error_boxes_on&) = delete;
    Error_boxes_on& operator=(const Error_boxes_on&) = delete;
};

}  // namespace

int run_console(std::int32_t port, int speed)
{
    // Written by threads of their own, so that an output nobody reads holds
    // up neither the network nor the rules.
    Console_output out(Console_output::Stream::standard_output);
    Console_output errors(Console_output::Stream::standard_error);
    const Error_boxes_on boxes(errors);
    std::optional<Console_input> input;
    try {
        input.emplace();
    } catch (const Exception&) {
        errors.write("hexmarch-server: cannot handle the termination signals");
        return 1;
    }
    Server server(default_random_source(), Server_settings{.port = port, .speed = speed});
    Console_panel panel(server, out.stream(), errors.stream());
    {
        // The server's threads leave the termination requests to this one,
        // whose wait on standard input they end.
        const Console_input::Requests_held held;
        // The error (the port is in use) has been written; nobody could join.
        if (!server.open(panel))
            return 1;
    }
    serve_console_commands(*input, panel);
    panel.exit_server();
    // Before the panel goes: the server's threads show on it until they end.
    server.close();
    input->finished();
    return 0;
}

}  // namespace hexmarch
