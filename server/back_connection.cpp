#include "server/back_connection.h"

#include <asio/post.hpp>
#include <asio/write.hpp>

#include <utility>

namespace hexmarch {

Back_connection::Back_connection(asio::io_context& network_loop, std::shared_ptr<Socket> connection,
                                 bool on_command_connection, Limits queue_limits, std::function<void()> dropped_then,
                                 Metrics* counted_in)
    : loop(network_loop), socket(std::move(connection)), on_command(on_command_connection), limits(queue_limits),
      on_drop(std::move(dropped_then)), metrics(counted_in), age_timer(network_loop)
{
}

Back_connection::~Back_connection() = default;

void Back_connection::start()
{
    if (!on_command)
        watch_peer();
}

void Back_connection::watch_peer()
{
    // A client sends nothing here: what comes is skipped, and its end (or a
    // reset) drops the client at once rather than at the next write, which
    // alone would succeed and only draw the reset.
    socket->async_read_some(asio::buffer(skipped), [self = shared_from_this()](const asio::error_code& error, std::size_t) {
        if (self->closed)
            return;
        if (error)
            self->drop_here(Drop_reason::write_failed);
        else
            self->watch_peer();
    });
}

void Back_connection::kick()
{
    // Posted, never run in place: a queue may be filled under the game lock,
    // which no write may happen under.
    asio::post(loop, [self = shared_from_this()] { self->write_next(); });
}

void Back_connection::queue(Message message)
{
    bool over = false;
    bool start = false;
    {
        std::lock_guard guard(lock);
        if (is_dropped || ended || closed)
            return;
        // Fallen this far behind, the client would only hold memory and see
        // a board long gone. Counted with the message being written, so that
        // the bound does not depend on whether the loop has taken it yet.
        over = writing_bytes + waiting_bytes + message->size() > limits.queued_bytes;
        if (!over) {
            waiting_bytes += message->size();
            waiting.push_back({std::move(message), std::chrono::steady_clock::now()});
            start = !std::exchange(writing, true);
        }
    }
    if (over) {
        {
            std::lock_guard guard(lock);
            over = !std::exchange(drop_counted, true);
            is_dropped = true;
        }
        changed.notify_all();
        if (over && metrics)
            metrics->drop(Drop_reason::queue_limit);
        asio::post(loop, [self = shared_from_this()] { self->drop_here(Drop_reason::queue_limit); });
    } else if (start)
        kick();
}

void Back_connection::queue_last(Message message)
{
    bool start = false;
    {
        std::lock_guard guard(lock);
        if (!is_dropped && !ended && !closed) {
            // The last message is written even into a full queue: it is
            // small, and what the client is owed above all.
            waiting_bytes += message->size();
            waiting.push_back({std::move(message), std::chrono::steady_clock::now()});
            start = !std::exchange(writing, true);
        }
        ended = true;
    }
    if (start)
        kick();
}

bool Back_connection::all_written() const { return waiting.empty() && writing_bytes == 0 && !writing; }

bool Back_connection::wait_written(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock guard(lock);
    changed.wait_until(guard, deadline, [&] { return all_written() || is_dropped || closed; });
    return all_written() && !is_dropped;
}

void Back_connection::when_written(std::function<void()> done)
{
    bool now = false;
    {
        std::lock_guard guard(lock);
        now = all_written() || is_dropped || closed;
    }
    if (now)
        asio::post(loop, std::move(done));
    else
        written_waiters.push_back(std::move(done));
}

void Back_connection::write_next()
{
    Queued next;
    {
        std::lock_guard guard(lock);
        writing_bytes = 0;
        if (is_dropped || closed || waiting.empty()) {
            writing = false;
            next.message = nullptr;
        } else {
            next = std::move(waiting.front());
            waiting.pop_front();
            waiting_bytes -= next.message->size();
            writing_bytes = next.message->size();
        }
    }
    if (!next.message) {
        changed.notify_all();
        for (auto& done : std::exchange(written_waiters, {}))
            asio::post(loop, std::move(done));
        return;
    }
    in_flight = std::move(next.message);
    // A message not written this long after it was queued drops the client;
    // one that finds room at once never waits for the timer.
    age_timer.expires_at(next.queued_at + limits.age);
    age_timer.async_wait([self = shared_from_this(), message = in_flight](const asio::error_code& error) {
        if (!error && self->in_flight == message && !self->closed)
            self->drop_here(Drop_reason::write_timeout);
    });
    asio::async_write(*socket, asio::buffer(*in_flight),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t written) {
                          self->in_flight.reset();
                          self->age_timer.cancel();
                          if (self->closed)
                              return;
                          if (error) {
                              self->drop_here(Drop_reason::write_failed);
                              return;
                          }
                          if (self->metrics) {
                              Metrics::add(self->metrics->bytes_sent, written);
                              Metrics::add(self->metrics->messages_sent);
                          }
                          self->write_next();
                      });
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
    asio::post(loop, [self = shared_from_this()] { self->drop_here(Drop_reason::kicked); });
}

void Back_connection::drop_here(Drop_reason reason)
{
    bool first = false;
    bool counted = false;
    {
        std::lock_guard guard(lock);
        first = !closed;
        // The queue's limit was counted where it was met.
        counted = std::exchange(drop_counted, true);
        is_dropped = true;
    }
    changed.notify_all();
    if (!first)
        return;
    if (metrics && !counted)
        metrics->drop(reason);
    close();
    if (on_drop)
        std::exchange(on_drop, {})();
}

void Back_connection::close()
{
    {
        std::lock_guard guard(lock);
        if (closed)
            return;
        closed = true;
        writing = false;
        writing_bytes = 0;
        waiting.clear();
        waiting_bytes = 0;
    }
    changed.notify_all();
    age_timer.cancel();
    asio::error_code ignored;
    if (!on_command) {
        socket->shutdown(Socket::shutdown_both, ignored);
        socket->close(ignored);
    } else {
        // A write under way on the command connection ends with it; the
        // handler closes the connection itself.
        socket->cancel(ignored);
    }
    for (auto& done : std::exchange(written_waiters, {}))
        asio::post(loop, std::move(done));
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

}  // namespace hexmarch
