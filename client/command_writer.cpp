// The network loop's one writer of the command connection: the caller's
// lines in order, nothing after "connect" before its answer, a pause after
// "disconnect", and the end of the connection once leaving has written
// them.

#include "client/server_link.h"

#include "protocol/connect_reply.h"

#include <utility>

namespace hexmarch {
namespace {

// The server's time to answer "disconnect" with "shut-down" before the
// connection closes.
constexpr auto disconnect_pause = std::chrono::milliseconds(100);

}  // namespace

void Server_link::queue_line(Command_line line)
{
    // Nobody writes them before the link started.
    if (!loop_thread.joinable())
        return;
    asio::post(loop, [this, line = std::move(line)]() mutable {
        if (closing || commands_failed)
            return;
        queue.push_back(std::move(line));
        command_writer();
    });
}

void Server_link::command_writer()
{
    if (writing || pausing || waiting_for_reply)
        return;
    if (queue.empty() || commands_failed) {
        if (closing)
            end_commands();
        return;
    }
    writing = true;
    asio::async_write(command, asio::buffer(queue.front().text),
                      [this](const std::error_code& error, std::size_t) { write_done(error); });
}

void Server_link::write_done(const std::error_code& error)
{
    writing = false;
    const Command_line line = std::move(queue.front());
    queue.pop_front();
    if (error) {
        // A lost server: later lines are dropped.
        commands_failed = true;
        queue.clear();
    } else if (line.reply_follows && !reply_in) {
        // As the window of old waited for the answer, nothing follows
        // "connect" before it; and not for ever.
        waiting_for_reply = true;
        answer_timer.expires_after(answer_limit);
        answer_timer.async_wait([this](const std::error_code& timer) {
            if (!timer && !reply_in)
                answer_overdue();
        });
        ask_timer.expires_after(protocol::ask_limit);
        ask_timer.async_wait([this](const std::error_code& timer) {
            if (!timer && !reply_in && !gave_up)
                send_back_port();
        });
    } else if (line.pause_after) {
        pausing = true;
        pause.expires_after(disconnect_pause);
        pause.async_wait([this](const std::error_code&) {
            pausing = false;
            command_writer();
        });
        return;
    }
    command_writer();
}

void Server_link::send_back_port()
{
    guarded_reading([&] {
        open_listener();
        port_line = protocol::encode_back_port(client.listen_port.load());
        writing = true;
        asio::async_write(command, asio::buffer(port_line), [this](const std::error_code& error, std::size_t) {
            writing = false;
            if (error) {
                commands_failed = true;
                queue.clear();
            }
            command_writer();
        });
    });
}

void Server_link::release_writer()
{
    answer_timer.cancel();
    ask_timer.cancel();
    reply_in = true;
    waiting_for_reply = false;
    command_writer();
}

void Server_link::end_commands()
{
    // The reader may be on the same connection (the answer to "connect", or
    // the boards on one connection): it ends without a word.
    stopping = true;
    std::error_code ignored;
    command.shutdown(asio::socket_base::shutdown_both, ignored);
    std::lock_guard guard(lock);
    commands_ended = true;
    commands_wake.notify_all();
}

}  // namespace hexmarch
