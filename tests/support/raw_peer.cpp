/*
 * Wraps plain TCP sockets on the loopback interface, with a small layer of helpers that hides the
 * differences between Winsock and POSIX from the rest. Sockets are made by new_tcp_socket, which
 * starts Winsock first where needed, and the listening and refusing ports get their number from
 * bound_socket. Failures while setting up throw, whereas a peer's reads simply end on an error.
 * Each object owns its handles and closes them in its destructor.
 */
#include "tests/support/raw_peer.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace hexmarch::testing {

namespace {

#ifdef _WIN32
using ssize_t = int;
using socklen_t = int;
// Winsock raises no signal when sending on a broken connection, so there is nothing to suppress
// and the flag is empty.
constexpr int MSG_NOSIGNAL = 0;
constexpr int refused = WSAECONNREFUSED;
// What a non-blocking connect reports while it is still under way; POSIX has EINPROGRESS for this.
constexpr int in_progress = WSAEWOULDBLOCK;

int last_error() { return WSAGetLastError(); }
void close_handle(Raw_handle handle) { ::closesocket(static_cast<SOCKET>(handle)); }
void set_non_blocking(Raw_handle handle)
{
    u_long on = 1;
    ::ioctlsocket(static_cast<SOCKET>(handle), FIONBIO, &on);
}
int wait_writable(Raw_handle handle, int timeout_ms)
{
    WSAPOLLFD wait{static_cast<SOCKET>(handle), POLLOUT, 0};
    return ::WSAPoll(&wait, 1, timeout_ms);
}
// Winsock needs starting before the first call; the tests' raw peers may
// come before any Socket. It stays started for the test program's life.
void start_winsock()
{
    // The initialiser runs once, even when several threads arrive together. A failed start is
    // remembered, so later calls throw as well.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("WSAStartup failed");
}
// Winsock has no MSG_DONTWAIT: the handle is non-blocking for one call.
ssize_t receive_without_waiting(Raw_handle handle, char* data, std::size_t count)
{
    u_long on = 1;
    ::ioctlsocket(static_cast<SOCKET>(handle), FIONBIO, &on);
    const ssize_t got = ::recv(static_cast<SOCKET>(handle), data, static_cast<int>(count), 0);
    u_long off = 0;
    ::ioctlsocket(static_cast<SOCKET>(handle), FIONBIO, &off);
    return got;
}
#else
constexpr int refused = ECONNREFUSED;
constexpr int in_progress = EINPROGRESS;

int last_error() { return errno; }
void close_handle(Raw_handle handle) { ::close(static_cast<int>(handle)); }
void set_non_blocking(Raw_handle handle)
{
    ::fcntl(static_cast<int>(handle), F_SETFL, ::fcntl(static_cast<int>(handle), F_GETFL, 0) | O_NONBLOCK);
}
int wait_writable(Raw_handle handle, int timeout_ms)
{
    pollfd wait{static_cast<int>(handle), POLLOUT, 0};
    return ::poll(&wait, 1, timeout_ms);
}
void start_winsock() {}
ssize_t receive_without_waiting(Raw_handle handle, char* data, std::size_t count)
{
    return ::recv(static_cast<int>(handle), data, count, MSG_DONTWAIT);
}
#endif

Raw_handle new_tcp_socket()
{
    start_winsock();
    // Winsock's INVALID_SOCKET becomes -1 in this signed type, so one test for a negative handle
    // serves both systems.
    const auto handle = static_cast<Raw_handle>(::socket(AF_INET, SOCK_STREAM, 0));
    if (handle < 0)
        throw std::runtime_error("socket failed");
    return handle;
}

sockaddr_in loopback(std::int32_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Binds a new TCP socket to 127.0.0.1 at a system-chosen port.
Raw_handle bound_socket(std::int32_t& port)
{
    const Raw_handle handle = new_tcp_socket();
    // Port 0 lets the system choose; getsockname below then tells which port it took.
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

// The source is left with -1, so its destructor closes nothing.
Raw_peer::Raw_peer(Raw_peer&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

Raw_peer& Raw_peer::operator=(Raw_peer&& other) noexcept
{
    // Without this check, assigning a peer to itself would close its own connection.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

void Raw_peer::send_piece(const std::string& bytes) const
{
    const ssize_t sent = ::send(handle_, bytes.data(), static_cast<int>(bytes.size()), MSG_NOSIGNAL);
    // A failed send returns -1 and is reported here too. The test goes on after the report.
    EXPECT_EQ(sent, static_cast<ssize_t>(bytes.size())) << "the system took a piece only in part";
}

std::string Raw_peer::receive(std::size_t count) const
{
    std::string bytes;
    char chunk[4096];
    // One recv may give less than asked, hence the loop. For 5000 bytes it asks for at most 4096,
    // and after a full chunk for the remaining 904, so it never takes bytes beyond count.
    while (bytes.size() < count) {
        const std::size_t want = std::min(sizeof chunk, count - bytes.size());
        const ssize_t got = ::recv(handle_, chunk, static_cast<int>(want), 0);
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
    // Only 0, the orderly end, gives false; the -1 for nothing waiting counts as still open. The
    // count must be above 0, because an empty read can give 0 as well.
    return receive_without_waiting(handle_, bytes.data(), count) != 0;
}

void Raw_peer::close()
{
    if (handle_ >= 0)
        close_handle(handle_);
    // Makes a second close, or the destructor after a close, do nothing.
    handle_ = -1;
}

Raw_listener::Raw_listener(int receive_buffer)
{
    handle_ = bound_socket(port_);
    // Set before listening: accepted connections take it over, window included.
    if (receive_buffer > 0)
        ::setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receive_buffer),
                     sizeof receive_buffer);
    if (::listen(handle_, SOMAXCONN) != 0)
        throw std::runtime_error("listen failed");
}

Raw_listener::~Raw_listener() { close_handle(handle_); }

Raw_peer Raw_listener::accept() const { return Raw_peer(static_cast<Raw_handle>(::accept(handle_, nullptr, nullptr))); }

Raw_peer connect_when_listening(std::int32_t port, std::chrono::milliseconds limit)
{
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Each attempt gets a new socket, since POSIX leaves a socket's state unspecified after a
        // failed connect. The time is checked only after an attempt, so at least one is made
        // whatever the limit.
        const Raw_handle handle = new_tcp_socket();
        sockaddr_in address = loopback(port);
        if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return Raw_peer(handle);
        // Read before the handle is closed, because closing may overwrite the error.
        const int error = last_error();
        close_handle(handle);
        if (error != refused || std::chrono::steady_clock::now() > give_up)
            throw std::runtime_error("cannot connect to the listener");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Raw_peer connect_from_other_address(std::int32_t port)
{
    const Raw_handle handle = new_tcp_socket();
    sockaddr_in source{};
    source.sin_family = AF_INET;
    // INADDR_LOOPBACK is in host byte order, so adding 1 before htonl changes the last part of the
    // address and gives 127.0.0.2. The source port stays 0, for the system to choose.
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    sockaddr_in address = loopback(port);
    if (::bind(handle, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close_handle(handle);
        throw std::runtime_error("cannot connect from 127.0.0.2");
    }
    return Raw_peer(handle);
}

Refusing_port::Refusing_port() { handle_ = bound_socket(port_); }

Refusing_port::~Refusing_port() { close_handle(handle_); }

Unanswering_port::Unanswering_port()
{
    handle_ = bound_socket(port_);
    if (::listen(handle_, 0) != 0)
        throw std::runtime_error("listen failed");
    // Connections fill the queue until one is not answered within a while:
    // from then on every SYN is dropped. How many fit is the system's choice.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const Raw_handle handle = new_tcp_socket();
        // Kept open until the destructor, since these connections are what fills the queue.
        pending_.push_back(handle);
        // A blocking connect would hang on the very attempt that is looked for; this way the wait
        // below can limit it to 300 ms.
        set_non_blocking(handle);
        sockaddr_in address = loopback(port_);
        if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            continue;
        if (last_error() != in_progress)
            throw std::runtime_error("connect failed");
        // 0 means the time ran out without an answer, so the queue is full. An answered connection
        // leads to the next attempt.
        if (wait_writable(handle, 300) == 0)
            return;
    }
    throw std::runtime_error("the listener's queue never filled");
}

Unanswering_port::~Unanswering_port()
{
    for (const Raw_handle handle : pending_)
        close_handle(handle);
    close_handle(handle_);
}

}  // namespace hexmarch::testing
