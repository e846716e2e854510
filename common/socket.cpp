#include "common/socket.h"

#include "common/exception.h"
#include "common/socket_platform.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <locale>
#include <mutex>
#include <sstream>

// Every failure is built straight after the failing call, so that the error
// number in its detail is the one of that call.
#define HEXMARCH_SOCKET_FAIL(message)                  \
    do {                                               \
        ::hexmarch::platform::note_socket_error();     \
        HEXMARCH_THROW(::hexmarch::Sock_exception, message); \
    } while (false)

namespace hexmarch {

namespace {

// Start-up and clean-up happen once per rise of the count from 0 and fall
// to 0, whichever threads make and destroy the sockets.
std::mutex startup_lock;
bool winsock_needs_startup = true;
std::int32_t live_sockets = 0;

void start_up()
{
    std::lock_guard guard(startup_lock);
    if (winsock_needs_startup) {
#ifdef _WIN32
        WSADATA data;
        if (WSAStartup(0x0101, &data) != 0)
            HEXMARCH_THROW(Exception, "Unable to initialise Windows sockets (WSAStartup)");
#endif
        winsock_needs_startup = false;
    }
    ++live_sockets;
}

void clean_up()
{
    std::lock_guard guard(startup_lock);
    if (--live_sockets == 0) {
#ifdef _WIN32
        WSACleanup();
#endif
        winsock_needs_startup = true;
    }
}

// The first IPv4 address of a host name or dotted address; false when the
// name does not resolve. getaddrinfo, unlike the old lookup, is thread-safe.
bool look_up(const char* host, in_addr& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    sockaddr_in first{};
    std::memcpy(&first, found->ai_addr, sizeof first);
    freeaddrinfo(found);
    address = first.sin_addr;
    return true;
}

Socket_handle new_tcp_socket() { return ::socket(AF_INET, SOCK_STREAM, 0); }

// Replaces the connection by a new, unconnected handle and finds the address
// of host:port; the connect itself is the caller's.
sockaddr_in new_connection(Socket_buf& buf, const char* host, std::int32_t port)
{
    if (buf.connected)
        platform::close_handle(buf.conn_handle);
    buf.connected = false;

    buf.conn_handle = new_tcp_socket();
    if (buf.conn_handle == platform::invalid_handle)
        HEXMARCH_SOCKET_FAIL("Unable to create socket");
    // From here on the destructor closes it, also when the steps below fail.
    buf.connected = true;

    in_addr remote{};
    if (!look_up(host, remote))
        HEXMARCH_SOCKET_FAIL("Cannot find remote host");

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = remote;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Writes every character of a formatted number on its own (each its own
// send), where the library would hand the whole number over as one block.
class Per_character_numbers : public std::num_put<char> {
protected:
    iter_type do_put(iter_type out, std::ios_base& format, char fill, bool value) const override
    {
        return spread(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base& format, char fill, long value) const override
    {
        return spread(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base& format, char fill, unsigned long value) const override
    {
        return spread(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base& format, char fill, long long value) const override
    {
        return spread(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base& format, char fill, unsigned long long value) const override
    {
        return spread(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base& format, char fill, double value) const override
    {
        return spread(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base& format, char fill, long double value) const override
    {
        return spread(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base& format, char fill, const void* value) const override
    {
        return spread(out, format, fill, value);
    }

private:
    template <class Value>
    iter_type spread(iter_type out, std::ios_base& format, char fill, Value value) const
    {
        std::stringbuf text;
        std::num_put<char>::do_put(iter_type(&text), format, fill, value);
        for (const char character : text.str())
            *out++ = character;
        return out;
    }
};

}  // namespace

std::int32_t socket_count()
{
    std::lock_guard guard(startup_lock);
    return live_sockets;
}

Socket::Socket(std::int32_t port) : std::iostream(nullptr)
{
    // The stream base must read and write through the buffer before any
    // socket call can fail.
    rdbuf(&buf);
    imbue(std::locale(getloc(), new Per_character_numbers));
    start_up();
    if (port < 0)
        return;
    try {
        open_listener(port);
    } catch (...) {
        // A failed construction leaves no socket behind, so the destructor
        // will not run: undo here what it would have done.
        if (buf.listening)
            platform::close_handle(buf.listen_handle);
        buf.listening = false;
        clean_up();
        throw;
    }
}

Socket::~Socket()
{
    if (buf.listening)
        platform::close_handle(buf.listen_handle);
    if (buf.connected)
        platform::close_handle(buf.conn_handle);
    buf.listening = false;
    buf.connected = false;
    clean_up();
    if (buf.trace_on) {
        buf.trace.close();
        buf.trace_on = false;
    }
}

std::int32_t Socket::open_listener(std::int32_t port)
{
    if (buf.listening)
        platform::close_handle(buf.listen_handle);
    buf.listening = false;

    buf.listen_handle = new_tcp_socket();
    if (buf.listen_handle == platform::invalid_handle)
        HEXMARCH_SOCKET_FAIL("Unable to bind socket");
    buf.listening = true;

#ifndef _WIN32
    // Lets a restarted server bind at once while its old connections sit in
    // TIME_WAIT (Winsock allows that by default); a second live listener on
    // the port still fails.
    const int on = 1;
    setsockopt(buf.listen_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif

    // Only proves that the local host name resolves; the listener binds to
    // every interface.
    in_addr local{};
    if (!look_up("localhost", local))
        HEXMARCH_SOCKET_FAIL("Unable to get local host details");

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(buf.listen_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to bind socket to specified port");

    // Listening from here on (again on each listen_and_accept) makes a
    // second listener on the port fail at its bind even with address reuse,
    // and queues a peer that connects before the first accept.
    if (listen(buf.listen_handle, SOMAXCONN) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to listen on specified socket");

    sockaddr_in bound{};
    platform::Address_length length = sizeof bound;
    if (getsockname(buf.listen_handle, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to read socket address");

    buf.local_port = static_cast<std::uint16_t>(ntohs(bound.sin_port));
    return buf.local_port;
}

std::int32_t Socket::local_port() const { return buf.local_port; }

void Socket::listen_and_accept()
{
    if (listen(buf.listen_handle, SOMAXCONN) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to listen on specified socket");

    sockaddr_in peer{};
    platform::Address_length length = sizeof peer;
    const Socket_handle accepted = accept(buf.listen_handle, reinterpret_cast<sockaddr*>(&peer), &length);
    if (accepted == platform::invalid_handle)
        HEXMARCH_SOCKET_FAIL("Unable to accept connection on socket");

    // An earlier connection is replaced, not closed: the server hands every
    // connection it keeps over before it accepts the next one.
    buf.conn_handle = accepted;
    buf.connected = true;
}

void Socket::connect_to(const char* host, std::int32_t port)
{
    const sockaddr_in address = new_connection(buf, host, port);
    if (connect(buf.conn_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to make connection to remote system");
}

void Socket::connect_to(const char* host, std::int32_t port, std::chrono::milliseconds limit)
{
    const sockaddr_in address = new_connection(buf, host, port);
    if (!platform::set_blocking(buf.conn_handle, false))
        HEXMARCH_SOCKET_FAIL("Unable to make connection to remote system");
    const auto give_up = std::chrono::steady_clock::now() + limit;
    int error = 0;
    if (connect(buf.conn_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        error = platform::last_error();
    if (platform::connect_pending(error)) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                error = platform::timed_out;
                break;
            }
            const int wait_ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX));
            const int ready = platform::wait_for(buf.conn_handle, POLLOUT, wait_ms);
            if (ready < 0 && platform::interrupted(platform::last_error()))
                continue;
            if (ready < 0) {
                error = platform::last_error();
                break;
            }
            if (ready == 0)
                continue;  // the deadline check above ends it
            // Writable: the connect is over, and SO_ERROR says how it went.
            int outcome = 0;
            platform::Address_length length = sizeof outcome;
            if (getsockopt(buf.conn_handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&outcome), &length) != 0)
                outcome = platform::last_error();
            error = outcome;
            break;
        }
    }
    // The connection, once made, is as blocking as any other.
    if (error == 0 && !platform::set_blocking(buf.conn_handle, true))
        error = platform::last_error();
    if (error != 0) {
        platform::set_last_error(error);
        HEXMARCH_SOCKET_FAIL("Unable to make connection to remote system");
    }
}

void Socket::set_write_deadline(std::chrono::steady_clock::time_point deadline)
{
    buf.write_deadline = deadline;
    buf.write_deadline_set = true;
}

void Socket::clear_write_deadline() { buf.write_deadline_set = false; }

void Socket::read_binary(void* buffer, std::int32_t length)
{
    auto* position = static_cast<char*>(buffer);
    long remaining = length;
    while (remaining > 0) {
        const long received = platform::receive(buf.conn_handle, position, remaining);
        if (received <= 0)
            HEXMARCH_SOCKET_FAIL("Socket binary read failed");
        remaining -= received;
        position += received;
    }
}

void Socket::write_binary(const void* buffer, std::int32_t length)
{
    const auto* position = static_cast<const char*>(buffer);
    long remaining = length;
    while (remaining > 0) {
        const long sent = buf.send_some(position, remaining);
        if (sent <= 0)
            HEXMARCH_SOCKET_FAIL("Socket binary write failed");
        remaining -= sent;
        position += sent;
    }
}

void Socket::close_connection()
{
    if (buf.connected) {
        platform::close_handle(buf.conn_handle);
        buf.connected = false;
    }
    buf.empty_get_area();
}

Socket_handle Socket::connection_handle()
{
    // From now on only the adopting Socket closes it.
    buf.connected = false;
    return buf.conn_handle;
}

void Socket::attach(Socket_handle handle)
{
    buf.conn_handle = handle;
    buf.connected = true;
}

std::string Socket::peer_address() const
{
    if (!buf.connected)
        return "";
    sockaddr_in peer{};
    platform::Address_length length = sizeof peer;
    if (getpeername(buf.conn_handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return "";
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) == nullptr)
        return "";
    return text;
}

void Socket::shut_down(Socket_handle handle) { platform::shut_down_both(handle); }

}  // namespace hexmarch
