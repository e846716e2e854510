#pragma once
// A bare end of a loopback connection (POSIX or Winsock), for tests that
// need exact control over the bytes and their timing on the other side of a
// Socket.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace hexmarch::testing {

// A descriptor, or a Winsock SOCKET; -1 for none.
using Raw_handle = std::intptr_t;

// One connected descriptor; closed when it goes.
class Raw_peer {
public:
    explicit Raw_peer(Raw_handle handle = -1) : handle_(handle) {}
    ~Raw_peer();
    Raw_peer(Raw_peer&& other) noexcept;
    Raw_peer& operator=(Raw_peer&& other) noexcept;
    Raw_peer(const Raw_peer&) = delete;
    Raw_peer& operator=(const Raw_peer&) = delete;

    // One send call per piece; fails the test when the system takes less.
    void send_piece(const std::string& bytes) const;
    // Exactly count bytes, or what came before the peer closed.
    std::string receive(std::size_t count) const;
    // Everything until the other side closes.
    std::string receive_all() const;
    // Takes up to count bytes that have arrived, without waiting; false
    // once the other side has closed.
    bool take_waiting(std::size_t count) const;
    void close();

private:
    Raw_handle handle_;
};

// Listens on 127.0.0.1 at a port the system chooses; receive_buffer > 0
// gives the connections it accepts that small a receive buffer, so that a
// peer that reads slowly fills it fast.
class Raw_listener {
public:
    explicit Raw_listener(int receive_buffer = 0);
    ~Raw_listener();
    Raw_listener(const Raw_listener&) = delete;
    Raw_listener& operator=(const Raw_listener&) = delete;

    std::int32_t port() const { return port_; }
    Raw_peer accept() const;

private:
    Raw_handle handle_ = -1;
    std::int32_t port_ = 0;
};

// Connects to 127.0.0.1:port, retrying while nothing listens yet (a
// listener thread may not have reached listen() when the test connects),
// for the limit at most; throws when nothing listened by then.
Raw_peer connect_when_listening(std::int32_t port, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Connects to 127.0.0.1:port from 127.0.0.2, another address of this host:
// a stranger, as the other side sees it.
Raw_peer connect_from_other_address(std::int32_t port);

// A port on 127.0.0.1 that is bound but never listens, so a connection to it
// is refused; kept while the object lives.
class Refusing_port {
public:
    Refusing_port();
    ~Refusing_port();
    Refusing_port(const Refusing_port&) = delete;
    Refusing_port& operator=(const Refusing_port&) = delete;
    std::int32_t port() const { return port_; }

private:
    Raw_handle handle_ = -1;
    std::int32_t port_ = 0;
};

// A port on 127.0.0.1 whose listener's queue is full (backlog 0 and a
// connection that is never accepted): a connection to it is neither made nor
// refused, the system drops its SYNs and retries for minutes. Kept while the
// object lives.
class Unanswering_port {
public:
    Unanswering_port();
    ~Unanswering_port();
    Unanswering_port(const Unanswering_port&) = delete;
    Unanswering_port& operator=(const Unanswering_port&) = delete;
    std::int32_t port() const { return port_; }

private:
    Raw_handle handle_ = -1;
    std::int32_t port_ = 0;
    std::vector<Raw_handle> pending_;
};

}  // namespace hexmarch::testing
