#include "gui/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace hexmarch {
namespace {

int signal_pipe[2] = {-1, -1};

void on_signal(int)
{
    // Only async-signal-safe work here: the event loop does the rest.
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(signal_pipe[0], &byte, 1);
}

}  // namespace

void on_termination_signal(std::function<void()> action)
{
    if (signal_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [action = std::move(action)] {
        // Each call adds a notifier on the same pipe; only the one that gets
        // the byte acts, and the others must not block waiting for another.
        char byte;
        if (::recv(signal_pipe[1], &byte, 1, MSG_DONTWAIT) == 1)
            action();
    });
    struct sigaction handler {};
    handler.sa_handler = on_signal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    sigaction(SIGINT, &handler, nullptr);
    sigaction(SIGTERM, &handler, nullptr);
}

}  // namespace hexmarch
