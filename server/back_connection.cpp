#include "server/back_connection.h"

#include "common/fp_traps.h"

#include <utility>

namespace hexmarch {

Back_connection::Back_connection(Connection opened, std::shared_ptr<Socket> command_connection, Limits queue_limits)
    : own(std::move(opened)), command(std::move(command_connection)), connection(own), on_command(false),
      limits(queue_limits)
{
    start_writer();
}

Back_connection::Back_connection(std::shared_ptr<Socket> command_connection, Limits queue_limits)
    : command(std::move(command_connection)), connection(command->connection()), on_command(true),
      limits(queue_limits)
{
    start_writer();
}

void Back_connection::start_writer()
{
    writer = std::thread([this] {
        enable_fp_traps();
        write_queued();
    });
}

Back_connection::~Back_connection()
{
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    // Wakes a write that waits for room.
    connection.shut_down();
    writer.join();
}

void Back_connection::queue(Message message)
{
    bool over = false;
    {
        std::lock_guard guard(lock);
        if (is_dropped || ended)
            return;
        // Fallen this far behind, the client would only hold memory and
        // see a board long gone.
        // Counted with the message being written, so that the bound does
        // not depend on whether the writer has taken it yet.
        over = writing_bytes + waiting_bytes + message->size() > limits.queued_bytes;
        if (!over) {
            waiting_bytes += message->size();
            waiting.push_back({std::move(message), std::chrono::steady_clock::now()});
        }
    }
    if (over)
        drop();
    else
        changed.notify_all();
}

void Back_connection::queue_last(Message message)
{
    {
        std::lock_guard guard(lock);
        if (!is_dropped && !ended) {
            // The last message is written even into a full queue: it is
            // small, and what the client is owed above all.
            waiting_bytes += message->size();
            waiting.push_back({std::move(message), std::chrono::steady_clock::now()});
        }
        ended = true;
    }
    changed.notify_all();
}

bool Back_connection::wait_written(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock guard(lock);
    auto written = [this] { return waiting.empty() && writing_bytes == 0; };
    changed.wait_until(guard, deadline, [&] { return written() || is_dropped; });
    return written() && !is_dropped;
}

void Back_connection::drop()
{
    {
        std::lock_guard guard(lock);
        if (is_dropped)
            return;
        is_dropped = true;
    }
    changed.notify_all();
    connection.shut_down();
    if (command)
        command->shut_down();
}

bool Back_connection::dropped() const
{
    std::lock_guard guard(lock);
    return is_dropped;
}

std::size_t Back_connection::queued_bytes() const
{
    std::lock_guard guard(lock);
    return waiting_bytes + writing_bytes;
}

bool Back_connection::peer_has_gone()
{
    // A client sends nothing on this connection: what can be read is its
    // end (or a reset), or bytes that are skipped. Found out here, a client
    // that went is dropped at this message; its first write alone would
    // succeed and only draw the reset that fails the next one.
    char skipped[256];
    while (connection.wait_readable(std::chrono::milliseconds(0)))
        if (connection.read_some(skipped, sizeof skipped) <= 0)
            return true;
    return false;
}

void Back_connection::write_queued()
{
    for (;;) {
        Queued next;
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [this] { return stopping || is_dropped || !waiting.empty(); });
            if (stopping || is_dropped)
                return;
            next = std::move(waiting.front());
            waiting.pop_front();
            waiting_bytes -= next.message->size();
            writing_bytes = next.message->size();
        }
        connection.set_write_deadline(next.queued_at + limits.age);
        // On the command connection the handler reads: what comes is its.
        const bool gone = !on_command_connection() && peer_has_gone();
        const bool written = !gone && connection.write_all(next.message->data(), next.message->size());
        {
            std::lock_guard guard(lock);
            if (written)
                writing_bytes = 0;
        }
        changed.notify_all();
        if (!written) {
            drop();
            return;
        }
    }
}

}  // namespace hexmarch
