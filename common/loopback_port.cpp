#include "common/loopback_port.h"

#include "common/socket_platform.h"

namespace hexmarch {
namespace {

sockaddr_in loopback(std::int32_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

platform::Socket_handle new_socket()
{
#ifdef _WIN32
    // Not inherited by the programs this one starts.
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
#else
    // SOCK_CLOEXEC keeps a program started meanwhile from inheriting the socket and holding it
    // open.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
}

}  // namespace

std::optional<std::int32_t> free_loopback_port()
{
    const platform::Library_use library;
    const platform::Socket_handle socket = new_socket();
    if (socket == platform::invalid_handle)
        return std::nullopt;
    // Port 0 lets the system choose; getsockname then overwrites address with the port it chose.
    sockaddr_in address = loopback(0);
    platform::Address_length length = sizeof address;
    std::optional<std::int32_t> port;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // Reached whether or not the two calls worked; port stays empty if either failed.
    platform::close_handle(socket);
    return port;
}

bool loopback_port_listening(std::int32_t port)
{
    const platform::Library_use library;
    const platform::Socket_handle socket = new_socket();
    if (socket == platform::invalid_handle)
        return false;
    const sockaddr_in address = loopback(port);
    // A refused connection and any other failure both read as false.
    const bool accepted = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    platform::close_handle(socket);
    return accepted;
}

}  // namespace hexmarch
