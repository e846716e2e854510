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
            std::int32_t side = 0;
            const bool read = static_cast<bool>(command_socket >> side);
            if (read && side >= 0 && side < sides) {
                {
                    // The link thread reads own_side while it draws.
                    std::lock_guard guard(board.cells_lock);
                    board.own_side = side;
                    side_stored = true;
                }
                status.joined(side);
            } else if (std::lock_guard guard(commands_lock); !commands_abandoned) {
                // Our server closes a seventh connection at once; a read
                // cut short by closing says nothing. Anything else is no
                // side of ours: the link stays unjoined and says why.
                // (A read that finds the connection ended makes the stream bad.)
                if (!read && command_socket.bad())
                    status.server_full();
                else
                    status.reply_not_understood();
            }
        }
        if (line.pause_after) {
            std::unique_lock lock(commands_lock);
            commands_wake.wait_for(lock, disconnect_pause, [this] { return commands_abandoned; });
        }
    }
    command_socket.close_connection();
    std::lock_guard guard(commands_lock);
    commands_ended = true;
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
    // Wakes a write or the wait for the reply to "connect", if it still waits.
    command_socket.shut_down();
    commands.join();
}

}  // namespace hexmarch
