/*
 * Sets TCP options on handles owned elsewhere and tests whether an address belongs to this host.
 * The option setters ignore refusals, so a connection carries on without an option the system
 * rejects.
 */
#include "common/tcp_options.h"

#include "common/socket_platform.h"

namespace hexmarch {

void watch_for_silent_peer(Native_socket native)
{
    const auto handle = static_cast<platform::Socket_handle>(native);
    platform::set_option(handle, SOL_SOCKET, SO_KEEPALIVE, 1);
#ifdef TCP_KEEPIDLE
    platform::set_option(handle, IPPROTO_TCP, TCP_KEEPIDLE, 5);
#endif
#ifdef TCP_KEEPINTVL
    platform::set_option(handle, IPPROTO_TCP, TCP_KEEPINTVL, 2);
#endif
#ifdef TCP_KEEPCNT
    platform::set_option(handle, IPPROTO_TCP, TCP_KEEPCNT, 4);
#endif
#ifdef TCP_USER_TIMEOUT
    platform::set_option(handle, IPPROTO_TCP, TCP_USER_TIMEOUT, 15000);
#endif
}

void wake_reader_at(Native_socket native, std::size_t bytes)
{
#ifdef _WIN32
    // Winsock takes no receive mark for a stream socket.
    (void)native;
    (void)bytes;
#else
    // Clamped to 1 through wake_mark_most: 0 becomes 1, and 100000 becomes 65536.
    const std::size_t mark = bytes < 1 ? 1 : bytes > wake_mark_most ? wake_mark_most : bytes;
    platform::set_option(static_cast<platform::Socket_handle>(native), SOL_SOCKET, SO_RCVLOWAT, static_cast<int>(mark));
#endif
}

bool is_own_address(const std::string& address)
{
    // Keeps the socket library started for the calls below, even when no connection exists yet.
    platform::Library_use library;
    addrinfo hints{};
    // Numeric addresses only: a host name fails at once instead of causing a DNS lookup.
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), "0", &hints, &found) != 0)
        return false;
    bool own = false;
    for (addrinfo* at = found; at != nullptr && !own; at = at->ai_next) {
        const platform::Socket_handle handle = ::socket(at->ai_family, SOCK_DGRAM, 0);
        if (handle == platform::invalid_handle)
            continue;
        // Port 0 lets the system pick a free port, so a port already in use cannot make an own
        // address look foreign.
        own = ::bind(handle, at->ai_addr, static_cast<platform::Address_length>(at->ai_addrlen)) == 0;
        platform::close_handle(handle);
    }
    freeaddrinfo(found);
    return own;
}

}  // namespace hexmarch
