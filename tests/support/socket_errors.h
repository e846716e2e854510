#pragma once
// The platform's own numbers for the socket failures that tests expect in
// a Sock_exception's detail (errno values on POSIX, Winsock's on Windows).

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#endif

namespace hexmarch::testing {

#ifdef _WIN32
inline constexpr int connection_refused = WSAECONNREFUSED;
inline constexpr int timed_out = WSAETIMEDOUT;
#else
inline constexpr int connection_refused = ECONNREFUSED;
inline constexpr int timed_out = ETIMEDOUT;
#endif

}  // namespace hexmarch::testing
