#pragma once
// The few calls in which Winsock and POSIX sockets differ, so that
// socket.cpp and socket_buf.cpp are the same source on both.

#include "common/socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace hexmarch::platform {

#ifdef _WIN32
inline constexpr Socket_handle invalid_handle = INVALID_SOCKET;
// Winsock never raises a signal for a gone peer.
inline constexpr int send_flags = 0;
using Length = int;
using Address_length = int;

inline void close_handle(Socket_handle handle) { closesocket(handle); }
inline void shut_down_both(Socket_handle handle) { shutdown(handle, SD_BOTH); }
// Sock_exception takes its number from errno; Winsock keeps its own.
inline void note_socket_error() { errno = WSAGetLastError(); }
#else
inline constexpr Socket_handle invalid_handle = -1;
// A peer that has gone must end the write, not the process (no SIGPIPE).
inline constexpr int send_flags = MSG_NOSIGNAL;
using Length = std::size_t;
using Address_length = socklen_t;

inline void close_handle(Socket_handle handle) { ::close(handle); }
inline void shut_down_both(Socket_handle handle) { ::shutdown(handle, SHUT_RDWR); }
inline void note_socket_error() {}
#endif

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

}  // namespace hexmarch::platform
