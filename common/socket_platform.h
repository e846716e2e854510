#pragma once
// The few calls in which Winsock and POSIX sockets differ, so that
// connection.cpp, port_number.cpp, tcp_options.cpp, peer_loss.cpp and
// loopback_port.cpp are the same source on both. Only those files include it.

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>

namespace hexmarch::platform {

#ifdef _WIN32
using Socket_handle = std::uintptr_t;
inline constexpr Socket_handle invalid_handle = INVALID_SOCKET;
// Winsock never raises a signal for a gone peer.
inline constexpr int send_flags = 0;
inline constexpr int timed_out = WSAETIMEDOUT;
inline constexpr int connection_reset = WSAECONNRESET;
using Length = int;
using Address_length = int;
using Poll_entry = WSAPOLLFD;

inline void close_handle(Socket_handle handle) { closesocket(handle); }
inline void shut_down_both(Socket_handle handle) { shutdown(handle, SD_BOTH); }
// Winsock's shutdown does not wake a thread blocked in accept or recv;
// cancelling the handle's pending calls after it does.
inline void wake_blocked_calls(Socket_handle handle)
{
    shutdown(handle, SD_BOTH);
    CancelIoEx(reinterpret_cast<HANDLE>(handle), nullptr);
}
// A listener is not woken by either: a thread about to enter accept would
// still block once the cancel has passed. A loopback connection to the
// listener's own port is queued until accept takes it, whenever that is;
// IPv4 reaches both kinds of listener (IPv4 alone, or both families).
inline void wake_blocked_accept(Socket_handle listener)
{
    CancelIoEx(reinterpret_cast<HANDLE>(listener), nullptr);
    sockaddr_storage own{};
    int length = sizeof own;
    if (getsockname(listener, reinterpret_cast<sockaddr*>(&own), &length) != 0)
        return;
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = own.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(own).sin6_port
                                                  : reinterpret_cast<const sockaddr_in&>(own).sin_port;
    const Socket_handle waker = socket(AF_INET, SOCK_STREAM, 0);
    if (waker == INVALID_SOCKET)
        return;
    connect(waker, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
    closesocket(waker);
}
// Sock_exception takes its number from errno; Winsock keeps its own.
inline void note_socket_error() { errno = WSAGetLastError(); }
inline int last_error() { return WSAGetLastError(); }
inline void set_last_error(int code) { WSASetLastError(code); }
inline bool would_block(int code) { return code == WSAEWOULDBLOCK; }
inline bool connect_pending(int code) { return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS; }
inline bool interrupted(int code) { return code == WSAEINTR; }
inline bool set_blocking(Socket_handle handle, bool blocking)
{
    u_long non_blocking = blocking ? 0 : 1;
    return ioctlsocket(handle, FIONBIO, &non_blocking) == 0;
}
inline int wait_for(Socket_handle handle, short events, int timeout_ms)
{
    Poll_entry entry{handle, events, 0};
    return WSAPoll(&entry, 1, timeout_ms);
}
#else
using Socket_handle = int;
inline constexpr Socket_handle invalid_handle = -1;
// A peer that has gone must end the write, not the process (no SIGPIPE).
inline constexpr int send_flags = MSG_NOSIGNAL;
inline constexpr int timed_out = ETIMEDOUT;
inline constexpr int connection_reset = ECONNRESET;
using Length = std::size_t;
using Address_length = socklen_t;

inline void close_handle(Socket_handle handle) { ::close(handle); }
inline void shut_down_both(Socket_handle handle) { ::shutdown(handle, SHUT_RDWR); }
// Linux's shutdown wakes a thread blocked in accept, recv or send.
inline void wake_blocked_calls(Socket_handle handle) { ::shutdown(handle, SHUT_RDWR); }
inline void wake_blocked_accept(Socket_handle listener) { ::shutdown(listener, SHUT_RDWR); }
inline void note_socket_error() {}
inline int last_error() { return errno; }
inline void set_last_error(int code) { errno = code; }
inline bool would_block(int code) { return code == EAGAIN || code == EWOULDBLOCK; }
inline bool connect_pending(int code) { return code == EINPROGRESS; }
inline bool interrupted(int code) { return code == EINTR; }
inline bool set_blocking(Socket_handle handle, bool blocking)
{
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags < 0)
        return false;
    return ::fcntl(handle, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}
inline int wait_for(Socket_handle handle, short events, int timeout_ms)
{
    pollfd entry{handle, events, 0};
    return ::poll(&entry, 1, timeout_ms);
}
#endif

// Holds the socket library started (WSAStartup) while it lives: started for
// the first holder, cleaned up after the last, on whichever threads
// (common/connection.cpp). Throws Exception when the start-up fails.
class Library_use {
public:
    Library_use();
    ~Library_use();
    Library_use(const Library_use&) = delete;
    Library_use& operator=(const Library_use&) = delete;
};

template <class Value>
inline bool set_option(Socket_handle handle, int level, int name, Value value)
{
    return ::setsockopt(handle, level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

// One byte or a block on the connection; the result is the count moved,
// 0 when the peer closed, negative on failure.
inline long receive(Socket_handle handle, void* data, long count)
{
    return static_cast<long>(::recv(handle, static_cast<char*>(data), static_cast<Length>(count), 0));
}

inline long transmit(Socket_handle handle, const void* data, long count)
{
    return static_cast<long>(::send(handle, static_cast<const char*>(data), static_cast<Length>(count), send_flags));
}

// As transmit, but fails with a would-block error instead of waiting for
// room in the send buffer.
inline long transmit_without_waiting(Socket_handle handle, const void* data, long count)
{
#ifdef _WIN32
    // Winsock has no per-call flag: the handle is non-blocking for this one
    // send only, so that reads on it still wait.
    set_blocking(handle, false);
    const long sent = transmit(handle, data, count);
    const int code = last_error();
    set_blocking(handle, true);
    set_last_error(code);
    return sent;
#else
    return static_cast<long>(
        ::send(handle, static_cast<const char*>(data), static_cast<Length>(count), send_flags | MSG_DONTWAIT));
#endif
}

}  // namespace hexmarch::platform
