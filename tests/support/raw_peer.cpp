#include "tests/support/raw_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace hexmarch::testing {

namespace {

sockaddr_in loopback(std::int32_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Binds a new TCP socket to 127.0.0.1 at a system-chosen port.
int bound_socket(std::int32_t& port)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    if (handle < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address = loopback(0);
    if (::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind failed");
    socklen_t length = sizeof address;
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return handle;
}

}  // namespace

Raw_peer::~Raw_peer() { close(); }

Raw_peer::Raw_peer(Raw_peer&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

Raw_peer& Raw_peer::operator=(Raw_peer&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

void Raw_peer::send_piece(const std::string& bytes) const
{
    const ssize_t sent = ::send(handle_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    EXPECT_EQ(sent, static_cast<ssize_t>(bytes.size())) << "the system took a piece only in part";
}

std::string Raw_peer::receive(std::size_t count) const
{
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < count) {
        const std::size_t want = std::min(sizeof chunk, count - bytes.size());
        const ssize_t got = ::recv(handle_, chunk, want, 0);
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::string Raw_peer::receive_all() const
{
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::recv(handle_, chunk, sizeof chunk, 0);
        if (got <= 0)
            return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

bool Raw_peer::take_waiting(std::size_t count) const
{
    std::string bytes(count, '\0');
    return ::recv(handle_, bytes.data(), count, MSG_DONTWAIT) != 0;
}

void Raw_peer::close()
{
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
}

Raw_listener::Raw_listener(int receive_buffer)
{
    handle_ = bound_socket(port_);
    // Set before listening: accepted connections take it over, window included.
    if (receive_buffer > 0)
        ::setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (::listen(handle_, SOMAXCONN) != 0)
        throw std::runtime_error("listen failed");
}

Raw_listener::~Raw_listener() { ::close(handle_); }

Raw_peer Raw_listener::accept() const { return Raw_peer(::accept(handle_, nullptr, nullptr)); }

Raw_peer connect_when_listening(std::int32_t port)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(port);
        if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return Raw_peer(handle);
        const int error = errno;
        ::close(handle);
        if (error != ECONNREFUSED || std::chrono::steady_clock::now() > give_up)
            throw std::runtime_error("cannot connect to the listener");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Refusing_port::Refusing_port() { handle_ = bound_socket(port_); }

Refusing_port::~Refusing_port() { ::close(handle_); }

Unanswering_port::Unanswering_port()
{
    handle_ = bound_socket(port_);
    if (::listen(handle_, 0) != 0)
        throw std::runtime_error("listen failed");
    // Connections fill the queue until one is not answered within a while:
    // from then on every SYN is dropped. How many fit is the system's choice.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
        if (handle < 0)
            throw std::runtime_error("socket failed");
        pending_.push_back(handle);
        ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL, 0) | O_NONBLOCK);
        sockaddr_in address = loopback(port_);
        if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            continue;
        if (errno != EINPROGRESS)
            throw std::runtime_error("connect failed");
        pollfd wait{handle, POLLOUT, 0};
        if (::poll(&wait, 1, 300) == 0)
            return;
    }
    throw std::runtime_error("the listener's queue never filled");
}

Unanswering_port::~Unanswering_port()
{
    for (const int handle : pending_)
        ::close(handle);
    ::close(handle_);
}

}  // namespace hexmarch::testing
