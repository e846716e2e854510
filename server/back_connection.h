#pragma once
// The server's back connection to one client: the messages queued for it
// and the writer thread that writes them, in the order they were queued,
// each whole. Whoever holds the game lock queues and never waits on the
// network; the writer waits on it without any lock of the game.
//
// A client that falls behind is dropped: when the messages not yet written
// whole (the one being written among them) would come to more than the
// byte limit, or a
// message is still not written age after it was queued (the peer stopped
// reading, or reads too slowly), or a write fails.
// Dropping shuts down the back connection and the command connection, so
// that the client handler's next read fails and the handler frees the slot;
// nothing more is written. The last message (queue_last: "shut-down") ends
// the queue: messages queued after it are not written.
//
// For a client that asked for one connection, the messages go on its
// command connection instead, which its handler goes on reading: the writer
// then only writes, and a gone peer shows in the handler's reads.
//
// Threads: queue, queue_last, drop and dropped from any thread; the
// destructor stops and joins the writer, so it must not run under the game
// lock (the slot's owner moves it out first).

#include "common/connection.h"
#include "common/socket.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace hexmarch {

class Back_connection {
public:
    // One encoded message, shared by every client it goes to.
    using Message = std::shared_ptr<const std::string>;

    struct Limits {
        std::size_t queued_bytes = 0;
        std::chrono::milliseconds age{0};
    };

    // Starts the writer on an open connection. command is shut down when the
    // client is dropped.
    Back_connection(Connection connection, std::shared_ptr<Socket> command, Limits limits);
    // The same on the command connection itself; going, it shuts it down.
    Back_connection(std::shared_ptr<Socket> command, Limits limits);
    ~Back_connection();
    Back_connection(const Back_connection&) = delete;
    Back_connection& operator=(const Back_connection&) = delete;

    void queue(Message message);
    void queue_last(Message message);
    // Waits until every queued message is written, the client is dropped or
    // the deadline passes; true when everything was written.
    bool wait_written(std::chrono::steady_clock::time_point deadline);
    void drop();
    bool dropped() const;
    bool on_command_connection() const { return on_command; }

    // Bytes queued and not yet written whole (tests, benchmarks).
    std::size_t queued_bytes() const;

private:
    struct Queued {
        Message message;
        std::chrono::steady_clock::time_point queued_at;
    };

    void start_writer();
    void write_queued();
    bool peer_has_gone();

    Connection own;  // the back connection; none on the command connection
    std::shared_ptr<Socket> command;
    Connection& connection;  // where the messages go
    const bool on_command;
    const Limits limits;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Queued> waiting;
    std::size_t waiting_bytes = 0;
    std::size_t writing_bytes = 0;  // the message the writer has taken
    bool ended = false;  // the last message is queued
    bool is_dropped = false;
    bool stopping = false;
    std::thread writer;
};

}  // namespace hexmarch
