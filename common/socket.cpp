/*
 * Joins a listener, a connection and a stream buffer into one endpoint: text passes through the
 * stream operators, binary blocks go straight to the connection. A connection comes in by accept,
 * connect or attach and goes out by close or take, each swap made under handover_lock. The shut
 * flag is never cleared, so a listener or connection installed after shut_down is shut down at
 * once.
 */
#include "common/socket.h"

#include "common/exception.h"

#include <cerrno>
#include <mutex>
#include <utility>

namespace hexmarch {

namespace {

std::mutex count_lock;
std::int32_t live_sockets = 0;

}  // namespace

std::int32_t socket_count()
{
    std::lock_guard guard(count_lock);
    return live_sockets;
}

// The iostream base is constructed before the member buf, so it starts with a null buffer; rdbuf
// then attaches buf and clears the bad state the null buffer caused.
Socket::Socket(std::int32_t port) : std::iostream(nullptr)
{
    // The stream base must read and write through the buffer before any
    // socket call can fail.
    rdbuf(&buf);
    // Every output operation ends with a flush: one write each.
    setf(std::ios::unitbuf);
    if (port >= 0)
        open_listener(port);
    // Counted only once constructed: a failed construction leaves nothing.
    std::lock_guard guard(count_lock);
    ++live_sockets;
}

Socket::~Socket()
{
    {
        std::lock_guard guard(count_lock);
        --live_sockets;
    }
    if (buf.trace_on) {
        buf.trace.close();
        buf.trace_on = false;
    }
}

std::int32_t Socket::open_listener(std::int32_t port)
{
    // Opened before the lock is taken: if this throws, the previous listener is still in place.
    Listener opened(port);
    std::lock_guard guard(handover_lock);
    buf.listener = std::move(opened);
    if (shut)
        buf.listener.shut_down();
    return buf.listener.port();
}

std::int32_t Socket::local_port() const { return buf.listener.port(); }

void Socket::listen_and_accept()
{
    // Waits without handover_lock, because shut_down needs that lock to wake this very call.
    Connection accepted = buf.listener.accept();
    std::lock_guard guard(handover_lock);
    // Shut down meanwhile: the new connection is woken like the old one.
    if (shut)
        accepted.shut_down();
    buf.connection = std::move(accepted);
    buf.empty_get_area();
}

void Socket::connect_to(const char* host, std::int32_t port)
{
    // The old connection goes first, so an attempt that throws leaves the socket unconnected.
    close_connection();
    attach(Connection::connect(host, port));
}

void Socket::connect_to(const char* host, std::int32_t port, std::chrono::milliseconds limit)
{
    close_connection();
    attach(Connection::connect(host, port, limit));
}

void Socket::set_write_deadline(std::chrono::steady_clock::time_point deadline)
{
    buf.connection.set_write_deadline(deadline);
}

void Socket::clear_write_deadline() { buf.connection.clear_write_deadline(); }

void Socket::read_binary(void* buffer, std::int32_t length)
{
    // After the line in the get area, from the connection's buffer on.
    if (!buf.connection.read_exact(buffer, length))
        HEXMARCH_THROW(Sock_exception, "Socket binary read failed");
}

void Socket::write_binary(const void* buffer, std::int32_t length)
{
    // Bypasses the put area, yet stays behind earlier text because unitbuf has already flushed it.
    // A length of zero or less sends nothing and is no failure.
    if (length > 0 && !buf.connection.write_all(buffer, static_cast<std::size_t>(length)))
        HEXMARCH_THROW(Sock_exception, "Socket binary write failed");
}

void Socket::close_connection()
{
    {
        std::lock_guard guard(handover_lock);
        buf.connection.close();
    }
    buf.empty_get_area();
}

Connection Socket::take_connection()
{
    std::lock_guard guard(handover_lock);
    Connection given = std::move(buf.connection);
    // A fresh object replaces the moved-from one, so later calls don't depend on what the move
    // left there.
    buf.connection = Connection();
    buf.empty_get_area();
    return given;
}

void Socket::attach(Connection connection)
{
    std::lock_guard guard(handover_lock);
    if (shut)
        connection.shut_down();
    buf.connection = std::move(connection);
}

std::string Socket::peer_address() const { return buf.connection.peer_address(); }

bool Socket::readable(std::chrono::milliseconds timeout)
{
    // The get area is asked first: a line already taken out of the connection would not show in
    // its wait.
    return buf.in_avail() > 0 || buf.connection.wait_readable(timeout);
}

bool Socket::wait_for_connection(std::chrono::milliseconds timeout)
{
    return buf.listener.wait_for_connection(timeout);
}

void Socket::shut_down()
{
    // The lock keeps the owner from replacing or closing a handle while it is being shut down.
    std::lock_guard guard(handover_lock);
    shut = true;
    buf.listener.shut_down();
    buf.connection.shut_down();
}

}  // namespace hexmarch
