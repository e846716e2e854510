/*
 * Turns on TCP keep-alive for one socket and sets its timing where the platform's headers define
 * the options; results are ignored, so a refused option stops none of the others.
 */
#include "common/silent_peer.h"

#include "common/socket_platform.h"

namespace hexmarch {

void watch_for_silent_peer(std::uintptr_t handle)
{
    const auto socket = static_cast<platform::Socket_handle>(handle);
    platform::set_option(socket, SOL_SOCKET, SO_KEEPALIVE, 1);
#ifdef TCP_KEEPIDLE
    platform::set_option(socket, IPPROTO_TCP, TCP_KEEPIDLE, 5);
#endif
#ifdef TCP_KEEPINTVL
    platform::set_option(socket, IPPROTO_TCP, TCP_KEEPINTVL, 2);
#endif
#ifdef TCP_KEEPCNT
    platform::set_option(socket, IPPROTO_TCP, TCP_KEEPCNT, 4);
#endif
#ifdef TCP_USER_TIMEOUT
    // In milliseconds, unlike the keep-alive times above, which are in seconds.
    platform::set_option(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, 15000);
#endif
}

}  // namespace hexmarch
