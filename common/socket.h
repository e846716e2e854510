#pragma once
// A blocking TCP endpoint (IPv4 or IPv6) that is also a standard text
// stream: the text face of a Listener and a Connection (common/connection.h),
// for the code that speaks the protocol's words through the stream operators.
//
// Three uses: a listener (construct with a port >= 0, then listen_and_accept),
// a caller (construct with -1, then connect_to) and an adopter (construct
// with -1, then attach a Connection that a listener gave up with
// take_connection). Text is read one line at a time (at most 255
// characters, carriage returns dropped) out of the connection's own buffer,
// so that a binary block may follow a text line directly; read_binary and
// write_binary move fixed-size blocks and throw on failure. Text reads and
// writes fail softly: the stream goes bad.
//
// Each output operation goes out as one write before the operator returns:
// a text, a character, a whole number (not a digit at a time). There is
// nothing to flush.
//
// A write deadline bounds the writes of a whole message, however the peer
// paces its reading: while one is set, a write that would still have to wait
// for room once the deadline has passed fails like any failed write, with
// the error ETIMEDOUT.
//
// A Socket is used by one thread at a time; shut_down alone may come from
// any thread.

#include "common/connection.h"
#include "common/exception.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace hexmarch {

// Line-at-a-time reading, one write per output operation, optional trace
// (common/socket_buf.cpp).
class Socket_buf : public std::streambuf {
public:
    Socket_buf();
    ~Socket_buf() override;

    bool trace_on = false;
    std::ofstream trace;
    char line_buffer[256] = {};
    Listener listener;
    Connection connection;

    // Leaves no unread character in the get area.
    void empty_get_area();
    // Starts writing the diagnostic trace to the named file (appending).
    void start_trace(const std::string& file_name);

protected:
    int_type underflow() override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int_type overflow(int_type character) override;
    int sync() override;

private:
    // Sends what the put area holds; false when that failed.
    bool send_pending();
    bool send(const char* data, std::streamsize count);
    Sock_exception traced_failure(const char* message, const char* module, int line);

    char put_buffer[256] = {};
};

class Socket : public std::iostream {
public:
    // port < 0: no listener; port >= 0: listens there (0: the system chooses).
    explicit Socket(std::int32_t port);
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    std::int32_t open_listener(std::int32_t port);
    std::int32_t local_port() const;
    void listen_and_accept();
    void connect_to(const char* host, std::int32_t port);
    // The same, but a connection not made within limit fails (ETIMEDOUT)
    // instead of waiting for the system's retries, which take minutes.
    void connect_to(const char* host, std::int32_t port, std::chrono::milliseconds limit);
    void read_binary(void* buffer, std::int32_t length);
    void write_binary(const void* buffer, std::int32_t length);
    void close_connection();
    // Every write from now until clear_write_deadline ends by the deadline.
    void set_write_deadline(std::chrono::steady_clock::time_point deadline);
    void clear_write_deadline();
    // Gives the accepted connection up (to another Socket, or to whoever
    // serves it); unread text stays behind and is dropped.
    Connection take_connection();
    void attach(Connection connection);

    bool listening() const { return buf.listener.is_open(); }
    bool connected() const { return buf.connection.is_open(); }
    // Numeric address of the connected peer ("" when unknown); see Connection.
    std::string peer_address() const;
    // True when a read would not wait: text in the get area, bytes in the
    // connection's buffer, or data (or an end) from the network in time.
    bool readable(std::chrono::milliseconds timeout);
    // A listener: true when listen_and_accept would not wait, in time.
    bool wait_for_connection(std::chrono::milliseconds timeout);
    // Any thread: wakes a read, write or accept of the owner, which then
    // fails, and makes every later accept fail; the handles stay open until
    // the owner closes them.
    void shut_down();

    Connection& connection() { return buf.connection; }
    Listener& listener() { return buf.listener; }
    Socket_buf& buffer() { return buf; }

private:
    Socket_buf buf;
    // Between the owner replacing its connection and shut_down from another thread.
    std::mutex handover_lock;
    bool shut = false;
};

// Sockets alive in the process whose construction got past start-up.
std::int32_t socket_count();

}  // namespace hexmarch
