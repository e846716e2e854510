#pragma once
// The metrics endpoint: a tiny HTTP/1.1 server of one page on an Asio loop.
// "GET /metrics" answers the page (the registry in Prometheus' text format);
// another path gets 404, another method 405, a request whose head is longer
// than the limit 431; one connection carries one request ("Connection:
// close"). A connection whose request head is not whole within the read
// deadline is closed, and beyond the most connections at once a new one is
// closed at once, so that strangers cannot hold the server's memory or
// sockets. Made, used and closed on the loop's thread (or while the loop
// does not run).

#include "server/server_config.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace hexmarch {

struct Http_limits {
    std::size_t request_bytes = 8192;
    std::chrono::milliseconds read_deadline{5000};
    int connections = 16;
};

class Metrics_endpoint {
public:
    using Page = std::function<std::string()>;

    Metrics_endpoint(asio::io_context& loop, Page page, Http_limits limits = {});
    ~Metrics_endpoint();
    Metrics_endpoint(const Metrics_endpoint&) = delete;
    Metrics_endpoint& operator=(const Metrics_endpoint&) = delete;

    // Binds and listens at address; the problem when it cannot (the port is
    // taken).
    std::optional<std::string> open(const Listen_address& address);
    // The port listened on (address's, or the system's choice for 0).
    int port() const;
    // Stops accepting; the connections open end within the read deadline.
    void close();

    static constexpr const char* path = "/metrics";

    // What the sessions share with the endpoint, which may go before them.
    struct Shared {
        Page page;
        Http_limits limits;
        int sessions = 0;
    };
    struct Session;

private:
    void accept_next();

    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer accept_retry;
    std::shared_ptr<Shared> shared;
};

}  // namespace hexmarch
