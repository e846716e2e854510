#include "server/console_main.h"

#include "common/error_box.h"
#include "game/random.h"
#include "game/board.h"
#include "server/console_panel.h"
#include "server/server.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace hexmarch {
namespace {

int signal_pipe[2] = {-1, -1};

void on_termination_signal(int)
{
    // Only async-signal-safe work here; the main loop does the rest.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
}

bool install_termination_signals()
{
    if (::pipe2(signal_pipe, O_CLOEXEC) != 0)
        return false;
    struct sigaction handler {};
    handler.sa_handler = on_termination_signal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &handler, nullptr) == 0 && sigaction(SIGTERM, &handler, nullptr) == 0;
}

// The server's threads leave the termination signals to the main thread,
// whose wait on standard input they interrupt.
void set_termination_signals_blocked(bool blocked)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Feeds standard input to the panel line by line until "exit", the end of
// input or a termination signal.
void read_commands(Console_panel& panel)
{
    std::string pending;
    char chunk[4096];
    for (;;) {
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents != 0)
            return;
        if (waits[0].revents == 0)
            continue;
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A last line without its line feed still counts.
            if (!pending.empty())
                panel.execute(pending);
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!panel.execute(line))
                return;
        }
    }
}

}  // namespace

int run_console(std::int32_t port)
{
    install_error_box(server_error_caption, {});
    if (!install_termination_signals()) {
        std::cerr << "hexmarch-server: cannot handle the termination signals\n";
        return 1;
    }
    set_termination_signals_blocked(true);
    Server server(default_random_source(), Server_settings{.port = port});
    Console_panel panel(server, std::cout, std::cerr);
    server.open(panel);
    set_termination_signals_blocked(false);
    read_commands(panel);
    panel.exit_server();
    // Before the panel goes: the server's threads show on it until they end.
    server.close();
    return 0;
}

}  // namespace hexmarch
