#include "common/connection.h"

#include "common/exception.h"
#include "common/socket_platform.h"
#include "common/tcp_options.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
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

// A socket address of either family.
struct Address {
    sockaddr_storage storage{};
    platform::Address_length length = 0;
    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// Every address of a host name or numeric address at port: its IPv4 ones
// first, as the program always tried, then its IPv6 ones. Empty when the
// name does not resolve. getaddrinfo, unlike the old lookup, is thread-safe.
std::vector<Address> look_up(const char* host, std::int32_t port)
{
    std::vector<Address> addresses;
    const std::string service = std::to_string(port);
    // A numeric address is taken as it is: asked for the other family, the
    // system would send it to the name server as a name, and a peer's
    // address, connected back to, would wait for that server's answer.
    addrinfo numeric_hints{};
    numeric_hints.ai_flags = AI_NUMERICHOST;
    numeric_hints.ai_socktype = SOCK_STREAM;
    addrinfo* numeric = nullptr;
    const bool is_numeric = getaddrinfo(host, service.c_str(), &numeric_hints, &numeric) == 0;
    if (is_numeric)
        freeaddrinfo(numeric);
    for (int family : {AF_INET, AF_INET6}) {
        addrinfo hints{};
        hints.ai_family = family;
        hints.ai_socktype = SOCK_STREAM;
        if (is_numeric)
            hints.ai_flags = AI_NUMERICHOST;
        addrinfo* found = nullptr;
        if (getaddrinfo(host, service.c_str(), &hints, &found) != 0)
            continue;
        for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
            if (at->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            Address address;
            std::memcpy(&address.storage, at->ai_addr, at->ai_addrlen);
            address.length = static_cast<platform::Address_length>(at->ai_addrlen);
            addresses.push_back(address);
        }
        freeaddrinfo(found);
    }
    return addresses;
}

int wait_ms_until(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

// An address as text: dotted for IPv4, and for an IPv4 peer that reached a
// dual-stack listener (::ffff:a.b.c.d) too, so that connecting back to it
// takes the IPv4 path; IPv6 text (with its zone, if any) otherwise.
std::string address_text(const Address& address)
{
    char text[NI_MAXHOST] = {};
    if (address.family() == AF_INET6) {
        const auto& six = reinterpret_cast<const sockaddr_in6&>(address.storage);
        if (IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) {
            in_addr four{};
            std::memcpy(&four, six.sin6_addr.s6_addr + 12, sizeof four);
            return inet_ntop(AF_INET, &four, text, sizeof text) != nullptr ? text : "";
        }
    } else if (address.family() != AF_INET) {
        return "";
    }
    if (getnameinfo(address.get(), address.length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return "";
    return text;
}

std::int32_t port_of(const Address& address)
{
    if (address.family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address.storage).sin_port);
    if (address.family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address.storage).sin6_port);
    return 0;
}

template <class Ask>
Address address_of(platform::Socket_handle handle, Ask ask)
{
    Address address;
    address.length = sizeof address.storage;
    if (handle == platform::invalid_handle ||
        ask(handle, reinterpret_cast<sockaddr*>(&address.storage), &address.length) != 0)
        return Address{};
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

// One attempt on one address: a connected state, or none with the error
// number left for the caller. With a limit the attempt waits at most that.
template <class State>
std::unique_ptr<State> try_address(const Address& address, const std::chrono::milliseconds* limit, int& error)
{
    auto state = std::make_unique<State>();
    state->handle = ::socket(address.family(), SOCK_STREAM, 0);
    if (state->handle == platform::invalid_handle) {
        platform::note_socket_error();
        error = errno;
        return nullptr;
    }
    const platform::Socket_handle handle = state->handle;
    error = 0;
    if (limit == nullptr) {
        if (::connect(handle, address.get(), address.length) != 0) {
            platform::note_socket_error();
            error = errno;
        }
    } else {
        if (!platform::set_blocking(handle, false)) {
            platform::note_socket_error();
            error = errno;
            return nullptr;
        }
        const auto give_up = std::chrono::steady_clock::now() + *limit;
        if (::connect(handle, address.get(), address.length) != 0)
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
            platform::note_socket_error();
            error = errno;
        }
    }
    if (error != 0)
        return nullptr;
    watch_for_silent_peer(static_cast<Native_socket>(handle));
    return state;
}

// Tries the host's addresses in turn (IPv4 first) until one connects.
template <class State>
std::unique_ptr<State> connect_to_host(const char* host, std::int32_t port, const std::chrono::milliseconds* limit)
{
    const std::vector<Address> addresses = look_up(host, port);
    if (addresses.empty()) {
        // A name that does not resolve leaves no error number of its own.
        errno = 0;
        HEXMARCH_THROW(::hexmarch::Sock_exception, "Cannot find remote host");
    }
    int error = 0;
    for (const Address& address : addresses)
        if (auto state = try_address<State>(address, limit, error))
            return state;
    errno = error;
    HEXMARCH_THROW(::hexmarch::Sock_exception, "Unable to make connection to remote system");
}

}  // namespace

Connection Connection::connect(const char* host, std::int32_t port)
{
    return Connection(connect_to_host<State>(host, port, nullptr));
}

Connection Connection::connect(const char* host, std::int32_t port, std::chrono::milliseconds limit)
{
    return Connection(connect_to_host<State>(host, port, &limit));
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
        if (platform::would_block(platform::last_error())) {
            // A write with a deadline on another thread makes the handle
            // non-blocking for its one send where the platform has no
            // per-call flag: wait a little for data and read again. A shut
            // down connection fails the next read with its own error.
            platform::wait_for(state->handle, POLLIN, 50);
            continue;
        }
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
    return state ? address_text(address_of(state->handle, ::getpeername)) : "";
}

std::int32_t Connection::peer_port() const
{
    return state ? port_of(address_of(state->handle, ::getpeername)) : 0;
}

std::string Connection::local_address() const
{
    return state ? address_text(address_of(state->handle, ::getsockname)) : "";
}

std::int32_t Connection::local_port() const
{
    return state ? port_of(address_of(state->handle, ::getsockname)) : 0;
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

namespace {

// A listening socket for both families where the system allows it (IPv4
// peers then show as ::ffff:a.b.c.d), else for IPv4 alone; both says which.
platform::Socket_handle listening_socket(bool& both)
{
    platform::Socket_handle handle = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (handle != platform::invalid_handle && !platform::set_option(handle, IPPROTO_IPV6, IPV6_V6ONLY, 0)) {
        platform::close_handle(handle);
        handle = platform::invalid_handle;
    }
    both = handle != platform::invalid_handle;
    return both ? handle : ::socket(AF_INET, SOCK_STREAM, 0);
}

// Every local address at port, in the socket's family.
Address every_address(bool both, std::int32_t port)
{
    Address address;
    if (both) {
        auto& six = reinterpret_cast<sockaddr_in6&>(address.storage);
        six.sin6_family = AF_INET6;
        six.sin6_addr = in6addr_any;
        six.sin6_port = htons(static_cast<std::uint16_t>(port));
        address.length = sizeof six;
    } else {
        auto& four = reinterpret_cast<sockaddr_in&>(address.storage);
        four.sin_family = AF_INET;
        four.sin_addr.s_addr = htonl(INADDR_ANY);
        four.sin_port = htons(static_cast<std::uint16_t>(port));
        address.length = sizeof four;
    }
    return address;
}

}  // namespace

Listener::Listener(std::int32_t port)
{
    auto opened = std::make_unique<State>();
    bool both = false;
    opened->handle = listening_socket(both);
    const platform::Socket_handle handle = opened->handle;
    if (handle == platform::invalid_handle)
        HEXMARCH_SOCKET_FAIL("Unable to bind socket");

#ifndef _WIN32
    // Lets a restarted server bind at once while its old connections sit in
    // TIME_WAIT (Winsock allows that by default); a second live listener on
    // the port still fails.
    platform::set_option(handle, SOL_SOCKET, SO_REUSEADDR, 1);
#endif

    // No lookup of "localhost": it proved nothing the bind needs, and a
    // machine without the name in its hosts file must still serve.
    const Address address = every_address(both, port);
    if (bind(handle, address.get(), address.length) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to bind socket to specified port");

    // Listening from here on makes a second listener on the port fail at its
    // bind even with address reuse, and queues a peer that connects before
    // the first accept.
    if (listen(handle, SOMAXCONN) != 0)
        HEXMARCH_SOCKET_FAIL("Unable to listen on specified socket");

    const std::int32_t bound_port = port_of(address_of(handle, ::getsockname));
    if (bound_port == 0)
        HEXMARCH_SOCKET_FAIL("Unable to read socket address");
    opened->port = bound_port;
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
    sockaddr_storage peer{};
    platform::Address_length length = sizeof peer;
    const platform::Socket_handle accepted = ::accept(state->handle, reinterpret_cast<sockaddr*>(&peer), &length);
    if (accepted == platform::invalid_handle)
        HEXMARCH_SOCKET_FAIL("Unable to accept connection on socket");
    auto connection = std::make_unique<Connection::State>(accepted);
    watch_for_silent_peer(static_cast<Native_socket>(accepted));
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
    platform::wake_blocked_accept(state->handle);
}

void Listener::set_receive_buffer(int bytes)
{
    if (state)
        platform::set_option(state->handle, SOL_SOCKET, SO_RCVBUF, bytes);
}

}  // namespace hexmarch
