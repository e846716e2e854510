#pragma once
// A blocking IPv4 TCP endpoint that is also a standard text stream.
//
// Three uses: a listener (construct with a port >= 0, then listen_and_accept),
// a caller (construct with -1, then connect_to) and an adopter (construct
// with -1, then attach a handle that a listener gave up with
// connection_handle). Text goes through the stream operators one line at a
// time (Socket_buf), so that a binary block may follow a text line directly;
// read_binary and write_binary move fixed-size blocks and throw on failure.
// Text reads and writes fail softly: the stream goes bad.
//
// A write deadline bounds the writes of a whole message, however the peer
// paces its reading: while one is set, a write that would still have to wait
// for room once the deadline has passed fails like any failed write, with
// the error ETIMEDOUT. Writes that find room cost no extra system call.
//
// A Socket is used by one thread at a time.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

namespace hexmarch {

#ifdef _WIN32
using Socket_handle = std::uintptr_t;
#else
using Socket_handle = int;
#endif

// Line-at-a-time reading, unbuffered writing, optional trace (common/socket_buf.cpp).
class Socket_buf : public std::streambuf {
public:
    Socket_buf();
    ~Socket_buf() override;

    bool trace_on = false;
    bool listening = false;
    bool connected = false;
    std::int32_t local_port = 0;
    std::ofstream trace;
    char line_buffer[256] = {};
    Socket_handle listen_handle{};
    Socket_handle conn_handle{};
    bool write_deadline_set = false;
    std::chrono::steady_clock::time_point write_deadline{};

    // Leaves no unread character in the get area.
    void empty_get_area();
    // Starts writing the diagnostic trace to the named file (appending).
    void start_trace(const std::string& file_name);
    // One send of up to count bytes: the count taken, negative on failure.
    // Under a write deadline it waits for room only until the deadline.
    long send_some(const char* data, long count);

protected:
    int_type underflow() override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int_type overflow(int_type character) override;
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
    // Gives the accepted connection up to another Socket (which attaches it).
    Socket_handle connection_handle();
    void attach(Socket_handle handle);

    // Dotted IPv4 address of the connected peer ("" when unknown).
    std::string peer_address() const;
    // Shuts a connection down in both directions without closing its handle,
    // so that a thread blocked reading it wakes with a failed read.
    static void shut_down(Socket_handle handle);

    Socket_buf& buffer() { return buf; }

private:
    Socket_buf buf;
};

// Sockets alive in the process whose construction got past start-up.
std::int32_t socket_count();

}  // namespace hexmarch
