// The command thread: writes the window's lines to the server in order, so
// that the window thread never waits on the network.

#include "client/client.h"

#include "common/fp_traps.h"

#include <utility>

namespace hexmarch {
namespace {

// The server's time to answer "disconnect" with "shut-down" before the
// connection closes.
constexpr auto disconnect_pause = std::chrono::milliseconds(100);
// How long closing gives the lines still queued (a "disconnect" and its
// pause among them) before the connection is cut.
constexpr auto last_lines_limit = std::chrono::milliseconds(300);

}  // namespace

void Client::queue_line(Command_line line)
{
    std::lock_guard guard(commands_lock);
    // Nobody writes them once closing began (or before the link started).
    if (commands_closing || !commands.joinable())
        return;
    command_queue.push_back(std::move(line));
    commands_wake.notify_all();
}

void Client::command_handler()
{
    enable_fp_traps();
    for (;;) {
        Command_line line;
        {
            std::unique_lock lock(commands_lock);
            commands_wake.wait(lock, [this] { return commands_abandoned || commands_closing || !command_queue.empty(); });
            if (commands_abandoned || command_queue.empty())
                break;
            line = std::move(command_queue.front());
            command_queue.pop_front();
        }
        // A failed write makes the stream bad; later lines are dropped.
        command_socket << line.text.c_str();
        if (line.reply_follows) {
            // As the window of old waited for the answer, nothing follows
            // "connect" before it; the link thread reads it.
            std::unique_lock lock(commands_lock);
            commands_wake.wait(lock, [this] { return commands_abandoned || reply_read; });
        }
        if (line.pause_after) {
            std::unique_lock lock(commands_lock);
            commands_wake.wait_for(lock, disconnect_pause, [this] { return commands_abandoned; });
        }
    }
    {
        // The link thread may be reading the same connection (the answer to
        // "connect", or the boards on one connection): it is ended, not
        // closed under it, and the link ends without a word. It closes with
        // the Client.
        std::lock_guard guard(link_lock);
        link_stopping = true;
    }
    command_socket.shut_down();
    std::lock_guard guard(commands_lock);
    commands_ended = true;
    commands_wake.notify_all();
}

void Client::reply_done()
{
    std::lock_guard guard(commands_lock);
    reply_read = true;
    commands_wake.notify_all();
}

void Client::end_commands()
{
    if (!commands.joinable())
        return;
    {
        std::unique_lock lock(commands_lock);
        commands_closing = true;
        commands_wake.notify_all();
        commands_wake.wait_for(lock, last_lines_limit, [this] { return commands_ended; });
        commands_abandoned = true;
        commands_wake.notify_all();
    }
    // Wakes a write, if it still waits.
    command_socket.shut_down();
    commands.join();
}

}  // namespace hexmarch
