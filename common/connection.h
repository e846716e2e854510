#pragma once
// Connections that own their handles: a Listener, whose accept gives a
// Connection, and the Connection itself. Both are move-only and close their
// handle exactly once, when they go; no handle ever leaves them.
//
// A Connection reads whole blocks into a buffer of its own and serves every
// read from it: lines (as the text stream takes them) and exact byte counts
// alike, so nothing is lost between a line and a block after it. Bytes
// waiting in the buffer count as readable (wait_readable).
//
// Threads. One thread reads, one thread (it may be another) writes, on the
// same connection too; any thread may call shut_down, which wakes both. Everything else belongs to
// the thread that owns the object. Failures of connect and listen are
// thrown as Sock_exception; reads and writes report failure by their result
// and leave the reason in errno (ETIMEDOUT for a passed write deadline).

#include "common/peer_loss.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace hexmarch {

class Connection {
public:
    // No connection: every read and write fails.
    Connection() noexcept;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A connection to host (a name or a numeric address of either family)
    // at port: its IPv4 addresses are tried first, then its IPv6 ones, each
    // in turn until one connects. Throws "Cannot find remote host" or
    // "Unable to make connection to remote system" (with the last attempt's
    // error). With a limit, an attempt not made within it fails with
    // ETIMEDOUT instead of waiting for the system's retries, which take
    // minutes.
    //
    // Every connection, made or accepted, notices a peer that vanished
    // without a word within about 15 s (keep-alive probes after 5 s of
    // silence, and a limit on unacknowledged data); its reads and writes
    // then fail with ETIMEDOUT.
    static Connection connect(const char* host, std::int32_t port);
    static Connection connect(const char* host, std::int32_t port, std::chrono::milliseconds limit);

    bool is_open() const;

    // Reading. Each fails (false, or a negative count) when the connection
    // broke, and at its end (errno 0 then).
    //
    // Up to count bytes: what the buffer holds, else one block from the
    // network. 0 at the end of the connection.
    long read_some(void* data, long count);
    // Exactly count bytes.
    bool read_exact(void* data, long count);
    // One line as the text stream takes it: characters up to and including
    // a line feed, at most longest of them; carriage returns are dropped
    // and not counted. Stores them in line and their count in stored.
    bool read_line(char* line, int longest, int& stored);
    // Bytes taken from the network and not yet read.
    std::size_t buffered() const;
    // True when a read would not wait: bytes in the buffer, or the network
    // has data, an end or an error for us within timeout.
    bool wait_readable(std::chrono::milliseconds timeout);

    // Writing. Every byte of the block, or false. While a write deadline is
    // set, a write that would still have to wait for room once it has
    // passed fails with ETIMEDOUT; writes that find room cost no extra
    // system call.
    bool write_all(const void* data, std::size_t count);
    void set_write_deadline(std::chrono::steady_clock::time_point deadline);
    void clear_write_deadline();

    // Any thread: ends both directions without closing the handle, so that
    // a thread blocked in a read or a write wakes with a failure.
    void shut_down();
    // Any thread: as shut_down, and the close that follows resets the
    // connection instead of ending it in order (tests: a peer that vanishes).
    void abort();
    // Closes the handle (the owner only); drops unread bytes.
    void close();

    // The ends' addresses as numeric text ("" when unknown), and ports (0).
    // An IPv4 peer is dotted also when it reached a listener of both
    // families, so that connecting back to it takes the IPv4 path.
    std::string peer_address() const;
    std::int32_t peer_port() const;
    std::string local_address() const;
    std::int32_t local_port() const;

    // Options. Nagle's algorithm stays on unless no_delay is asked for.
    void set_no_delay(bool on);
    // The system's buffers for this connection, in bytes (tests make them
    // small so that a stalled peer fills them fast).
    void set_send_buffer(int bytes);
    void set_receive_buffer(int bytes);

private:
    friend class Listener;
    struct State;
    explicit Connection(std::unique_ptr<State> state) noexcept;
    bool fill();

    std::unique_ptr<State> state;
};

class Listener {
public:
    // No listener: accept fails.
    Listener() noexcept;
    // Binds every local interface at port (0: the system chooses), IPv6 and
    // IPv4 on one socket where the system allows it, else IPv4 alone, and
    // listens at once, so that a peer may connect as soon as this returns;
    // a second live listener on the port fails. Throws "Unable to bind
    // socket", "Unable to bind socket to specified port", "Unable to listen
    // on specified socket" or "Unable to read socket address".
    explicit Listener(std::int32_t port);
    ~Listener();
    Listener(Listener&& other) noexcept;
    Listener& operator=(Listener&& other) noexcept;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool is_open() const;
    // The bound port; 0 without a listener.
    std::int32_t port() const;
    // Waits for the next connection; throws "Unable to accept connection on
    // socket" (also once shut_down has run).
    Connection accept();
    // True when accept would not wait, within timeout.
    bool wait_for_connection(std::chrono::milliseconds timeout);
    // Any thread: wakes an accept, which then fails, and every later one.
    void shut_down();
    // Connections accepted from now on get a receive buffer this small
    // (tests: a peer that reads slowly fills it fast).
    void set_receive_buffer(int bytes);

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace hexmarch
