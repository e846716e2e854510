#pragma once
// What the server owes one client: the messages queued for it, written by
// the network loop in the order they were queued, each whole, on the
// client's back connection or, for a client that asked for one connection,
// on its command connection. Whoever holds the game lock queues and never
// waits on the network; the loop writes without any lock of the game.
//
// A client that falls behind is dropped: when the messages not yet written
// whole (the one being written among them) would come to more than the byte
// limit, or a message is still not written age after it was queued (the
// peer stopped reading, or reads too slowly), or a write fails, or the peer
// ends a back connection it never sends on. Dropping closes the connection
// it writes on and tells the client's handler (on_drop, on the loop), which
// frees the slot; nothing more is written. The last message (queue_last:
// "shut-down") ends the queue: messages queued after it are not written.
//
// Threads: queue, queue_last, wait_written, drop, dropped and queued_bytes
// from any thread but the loop's own for wait_written; start, when_written
// and close on the loop only.

#include "server/metrics.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hexmarch {

class Back_connection : public std::enable_shared_from_this<Back_connection> {
public:
    // One encoded message, shared by every client it goes to.
    using Message = std::shared_ptr<const std::string>;
    using Socket = asio::ip::tcp::socket;

    struct Limits {
        std::size_t queued_bytes = 0;
        std::chrono::milliseconds age{0};
    };

    // socket: the back connection, or the command connection itself when
    // on_command (its handler reads it). on_drop runs on the loop, once.
    // What is written and why a client is dropped is counted in metrics.
    Back_connection(asio::io_context& loop, std::shared_ptr<Socket> socket, bool on_command, Limits limits,
                    std::function<void()> on_drop, Metrics* metrics = nullptr);
    ~Back_connection();
    Back_connection(const Back_connection&) = delete;
    Back_connection& operator=(const Back_connection&) = delete;

    // The loop: watches a back connection for its peer's end.
    void start();

    void queue(Message message);
    void queue_last(Message message);
    // Waits until every queued message is written, the client is dropped or
    // the deadline passes; true when everything was written.
    bool wait_written(std::chrono::steady_clock::time_point deadline);
    // The loop: done runs on the loop once every message queued so far is
    // written or the client is dropped.
    void when_written(std::function<void()> done);
    void drop();
    bool dropped() const;
    bool on_command_connection() const { return on_command; }
    // The loop: ends the connection it writes on, unless that is the
    // command connection, whose handler closes it.
    void close();

    // Bytes queued and not yet written whole (tests, benchmarks).
    std::size_t queued_bytes() const;

private:
    struct Queued {
        Message message;
        std::chrono::steady_clock::time_point queued_at;
    };

    // Both on the loop.
    void write_next();
    void drop_here(Drop_reason reason);
    void watch_peer();
    void kick();
    bool all_written() const;  // under lock

    asio::io_context& loop;
    std::shared_ptr<Socket> socket;
    const bool on_command;
    const Limits limits;
    std::function<void()> on_drop;
    Metrics* metrics;
    asio::steady_timer age_timer;
    std::array<char, 256> skipped{};  // what a client sends on its back connection

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Queued> waiting;
    std::size_t waiting_bytes = 0;
    std::size_t writing_bytes = 0;  // the message being written
    bool writing = false;           // a write is under way or posted
    bool ended = false;             // the last message is queued
    bool is_dropped = false;
    bool drop_counted = false;  // in metrics, once
    bool closed = false;
    // The loop's own, never under lock.
    Message in_flight;
    std::vector<std::function<void()>> written_waiters;
};

}  // namespace hexmarch
