#include "common/connection.h"

#include "common/exception.h"
#include "common/socket_platform.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <utility>

// Every failure is built straight after the failing call, so that the error
// number in its detail is the one of that call.
#define HEXMARCH_SOCKET_FAIL(message)                        \
    do {                                                     \
        ::hexmarch::platform::note_socket_error();           \
        HEXMARCH_THROW(::hexmarch::Sock_exception, message); \
    } while (false)

namespace hexmarch {

namespace platform {
namespace {

std::mutex startup_lock;
bool library_needs_startup = true;
std::int32_t library_users = 0;

}  // namespace

Library_use::Library_use()
{
    std::lock_guard guard(startup_lock);
    if (library_needs_startup) {
#ifdef _WIN32
        WSADATA data;
        if (WSAStartup(0x0101, &data) != 0)
            HEXMARCH_THROW(Exception, "Unable to initialise Windows sockets (WSAStartup)");
#endif
        library_needs_startup = false;
    }
    ++library_users;
}

Library_use::~Library_use()
{
    std::lock_guard guard(startup_lock);
    if (--library_users == 0) {
#ifdef _WIN32
        WSACleanup();
#endif
        library_needs_startup = true;
    }
}

}  // namespace platform

namespace {

// One block from the network; records are 64 bytes and a whole board is
// about 100 KB, so a few blocks carry it.
constexpr std::size_t input_capacity = 64 * 1024;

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

int wait_ms_until(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

std::string dotted(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    if (address.sin_family != AF_INET || inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr)
        return "";
    return text;
}

template <class Ask>
sockaddr_in address_of(platform::Socket_handle handle, Ask ask)
{
    sockaddr_in address{};
    platform::Address_length length = sizeof address;
    if (handle == platform::invalid_handle || ask(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return sockaddr_in{};
    return address;
}

}  // namespace

// ---------------------------------------------------------------- Connection

// The library is held before any socket call and until the handle is closed.
struct Connection::State {
    State() = default;
    explicit State(platform::Socket_handle opened) : handle(opened) {}
    ~State()
    {
        if (handle != platform::invalid_handle)
            platform::close_handle(handle);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    platform::Library_use library;
    platform::Socket_handle handle = platform::invalid_handle;
    std::unique_ptr<char[]> input;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool deadline_set = false;
    std::chrono::steady_clock::time_point deadline{};
};

Connection::Connection() noexcept = default;
Connection::Connection(std::unique_ptr<State> opened) noexcept : state(std::move(opened)) {}
Connection::~Connection() = default;
Connection::Connection(Connection&& other) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept = default;

namespace {

// A new, unconnected TCP socket and the address of host:port; the state owns
// the socket from the start, so that it is closed however the steps fail.
template <class State>
std::pair<std::unique_ptr<State>, sockaddr_in> new_connection(const char* host, std::int32_t port)
{
    auto state = std::make_unique<State>();
    state->handle = ::socket(AF_INET, SOCK_STREAM, 0);
    if (state->handle == platform::invalid_handle)
        HEXMARCH_SOCKET_FAIL("Unable to create socket");
    in_addr remote{};
    if (!look_up(host, remote))
        HEXMARCH_SOCKET_FAIL("Cannot find remote host");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = remote;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return {std::move(state), address};
}

}  // namespace

Connection Connection::connect(const char* host, std::int32_t port)
{
    auto [state, address] = new_connection<State>(host, port);
    if (::connect(state->handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to make connection to remote system");
    return Connection(std::move(state));
}

Connection Connection::connect(const char* host, std::int32_t port, std::chrono::milliseconds limit)
{
    auto [state, address] = new_connection<State>(host, port);
    const platform::Socket_handle handle = state->handle;
    if (!platform::set_blocking(handle, false))
        HEXMARCH_SOCKET_FAIL("Unable to make connection to remote system");
    const auto give_up = std::chrono::steady_clock::now() + limit;
    int error = 0;
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        error = platform::last_error();
    if (platform::connect_pending(error)) {
        for (;;) {
            const int wait_ms = wait_ms_until(give_up);
            if (wait_ms <= 0) {
                error = platform::timed_out;
                break;
            }
            const int ready = platform::wait_for(handle, POLLOUT, wait_ms);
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
            if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&outcome), &length) != 0)
                outcome = platform::last_error();
            error = outcome;
            break;
        }
    }
    // The connection, once made, is as blocking as any other.
    if (error == 0 && !platform::set_blocking(handle, true))
        error = platform::last_error();
    if (error != 0) {
        platform::set_last_error(error);
        HEXMARCH_SOCKET_FAIL("Unable to make connection to remote system");
    }
    return Connection(std::move(state));
}

bool Connection::is_open() const { return state != nullptr; }

bool Connection::fill()
{
    if (!state) {
        errno = EBADF;
        return false;
    }
    if (!state->input)
        state->input = std::make_unique<char[]>(input_capacity);
    for (;;) {
        const long received = platform::receive(state->handle, state->input.get(), input_capacity);
        if (received > 0) {
            state->begin = 0;
            state->end = static_cast<std::size_t>(received);
            return true;
        }
        if (received == 0) {
            errno = 0;
            return false;
        }
        platform::note_socket_error();
        if (!platform::interrupted(platform::last_error()))
            return false;
    }
}

long Connection::read_some(void* data, long count)
{
    if (count <= 0)
        return 0;
    if (buffered() == 0 && !fill())
        return errno == 0 ? 0 : -1;
    const std::size_t taken = std::min(buffered(), static_cast<std::size_t>(count));
    std::memcpy(data, state->input.get() + state->begin, taken);
    state->begin += taken;
    return static_cast<long>(taken);
}

bool Connection::read_exact(void* data, long count)
{
    auto* position = static_cast<char*>(data);
    while (count > 0) {
        const long taken = read_some(position, count);
        if (taken <= 0)
            return false;
        position += taken;
        count -= taken;
    }
    return true;
}

bool Connection::read_line(char* line, int longest, int& stored)
{
    stored = 0;
    while (stored < longest) {
        if (buffered() == 0 && !fill())
            return false;
        const char* input = state->input.get();
        while (state->begin < state->end && stored < longest) {
            const char byte = input[state->begin++];
            if (byte == '\r')
                continue;
            line[stored++] = byte;
            if (byte == '\n')
                return true;
        }
    }
    return true;
}

std::size_t Connection::buffered() const { return state ? state->end - state->begin : 0; }

bool Connection::wait_readable(std::chrono::milliseconds timeout)
{
    if (buffered() > 0)
        return true;
    if (!state)
        return false;
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int ready = platform::wait_for(state->handle, POLLIN, wait_ms_until(give_up));
        if (ready >= 0 || !platform::interrupted(platform::last_error()))
            return ready > 0;
    }
}

bool Connection::write_all(const void* data, std::size_t count)
{
    if (!state) {
        errno = EBADF;
        return false;
    }
    const auto* position = static_cast<const char*>(data);
    while (count > 0) {
        const long piece = static_cast<long>(std::min<std::size_t>(count, LONG_MAX));
        long sent = 0;
        if (!state->deadline_set) {
            sent = platform::transmit(state->handle, position, piece);
        } else {
            // The common case, room in the buffer, is this one call.
            sent = platform::transmit_without_waiting(state->handle, position, piece);
            if (sent < 0 && platform::would_block(platform::last_error())) {
                const int wait_ms = wait_ms_until(state->deadline);
                if (wait_ms <= 0) {
                    platform::set_last_error(platform::timed_out);
                    platform::note_socket_error();
                    return false;
                }
                // Ready, timed out or interrupted: the next send tells which.
                // An error on the connection shows as readiness and fails it.
                if (platform::wait_for(state->handle, POLLOUT, wait_ms) < 0 &&
                    !platform::interrupted(platform::last_error())) {
                    platform::note_socket_error();
                    return false;
                }
                continue;
            }
        }
        if (sent <= 0) {
            platform::note_socket_error();
            if (sent < 0 && platform::interrupted(platform::last_error()))
                continue;
            return false;
        }
        position += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}

void Connection::set_write_deadline(std::chrono::steady_clock::time_point deadline)
{
    if (!state)
        return;
    state->deadline = deadline;
    state->deadline_set = true;
}

void Connection::clear_write_deadline()
{
    if (state)
        state->deadline_set = false;
}

void Connection::shut_down()
{
    if (state)
        platform::wake_blocked_calls(state->handle);
}

void Connection::abort()
{
    if (!state)
        return;
    platform::set_option(state->handle, SOL_SOCKET, SO_LINGER, linger{1, 0});
    platform::wake_blocked_calls(state->handle);
}

void Connection::close() { state.reset(); }

std::string Connection::peer_address() const
{
    return state ? dotted(address_of(state->handle, ::getpeername)) : "";
}

std::int32_t Connection::peer_port() const
{
    return state ? ntohs(address_of(state->handle, ::getpeername).sin_port) : 0;
}

std::string Connection::local_address() const
{
    return state ? dotted(address_of(state->handle, ::getsockname)) : "";
}

std::int32_t Connection::local_port() const
{
    return state ? ntohs(address_of(state->handle, ::getsockname).sin_port) : 0;
}

void Connection::set_no_delay(bool on)
{
    if (state)
        platform::set_option(state->handle, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

void Connection::set_send_buffer(int bytes)
{
    if (state)
        platform::set_option(state->handle, SOL_SOCKET, SO_SNDBUF, bytes);
}

void Connection::set_receive_buffer(int bytes)
{
    if (state)
        platform::set_option(state->handle, SOL_SOCKET, SO_RCVBUF, bytes);
}

// ------------------------------------------------------------------ Listener

struct Listener::State {
    State() = default;
    ~State()
    {
        if (handle != platform::invalid_handle)
            platform::close_handle(handle);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    platform::Library_use library;
    platform::Socket_handle handle = platform::invalid_handle;
    std::int32_t port = 0;
    std::atomic<bool> shut{false};
};

Listener::Listener() noexcept = default;
Listener::~Listener() = default;
Listener::Listener(Listener&& other) noexcept = default;
Listener& Listener::operator=(Listener&& other) noexcept = default;

Listener::Listener(std::int32_t port)
{
    auto opened = std::make_unique<State>();
    opened->handle = ::socket(AF_INET, SOCK_STREAM, 0);
    const platform::Socket_handle handle = opened->handle;
    if (handle == platform::invalid_handle)
        HEXMARCH_SOCKET_FAIL("Unable to bind socket");

#ifndef _WIN32
    // Lets a restarted server bind at once while its old connections sit in
    // TIME_WAIT (Winsock allows that by default); a second live listener on
    // the port still fails.
    platform::set_option(handle, SOL_SOCKET, SO_REUSEADDR, 1);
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
    if (bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to bind socket to specified port");

    // Listening from here on makes a second listener on the port fail at its
    // bind even with address reuse, and queues a peer that connects before
    // the first accept.
    if (listen(handle, SOMAXCONN) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to listen on specified socket");

    const sockaddr_in bound = address_of(handle, ::getsockname);
    if (bound.sin_family != AF_INET)
        HEXMARCH_SOCKET_FAIL("Unable to read socket address");
    opened->port = static_cast<std::uint16_t>(ntohs(bound.sin_port));
    state = std::move(opened);
}

bool Listener::is_open() const { return state != nullptr; }

std::int32_t Listener::port() const { return state ? state->port : 0; }

Connection Listener::accept()
{
    if (!state || state->shut) {
        platform::set_last_error(EINVAL);
        HEXMARCH_SOCKET_FAIL("Unable to accept connection on socket");
    }
    sockaddr_in peer{};
    platform::Address_length length = sizeof peer;
    const platform::Socket_handle accepted = ::accept(state->handle, reinterpret_cast<sockaddr*>(&peer), &length);
    if (accepted == platform::invalid_handle)
        HEXMARCH_SOCKET_FAIL("Unable to accept connection on socket");
    auto connection = std::make_unique<Connection::State>(accepted);
    // Woken by shut_down just as a peer came: that peer is not served.
    if (state->shut) {
        platform::set_last_error(EINVAL);
        HEXMARCH_SOCKET_FAIL("Unable to accept connection on socket");
    }
    return Connection(std::move(connection));
}

bool Listener::wait_for_connection(std::chrono::milliseconds timeout)
{
    if (!state || state->shut)
        return false;
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int ready = platform::wait_for(state->handle, POLLIN, wait_ms_until(give_up));
        if (ready >= 0 || !platform::interrupted(platform::last_error()))
            return ready > 0;
    }
}

void Listener::shut_down()
{
    if (!state)
        return;
    state->shut = true;
    platform::wake_blocked_calls(state->handle);
}

void Listener::set_receive_buffer(int bytes)
{
    if (state)
        platform::set_option(state->handle, SOL_SOCKET, SO_RCVBUF, bytes);
}

}  // namespace hexmarch
