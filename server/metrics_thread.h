#pragma once
// The metrics endpoint on a small loop and thread of its own, serving the
// registry's figures: the console's main makes one when the operator asks
// for metrics, and it ends with it. The thread only reads the registry.

#include "server/metrics.h"
#include "server/metrics_endpoint.h"

#include <asio/io_context.hpp>

#include <optional>
#include <string>
#include <thread>

namespace hexmarch {

class Metrics_thread {
public:
    explicit Metrics_thread(const Metrics& metrics);
    // Stops the loop and joins the thread.
    ~Metrics_thread();
    Metrics_thread(const Metrics_thread&) = delete;
    Metrics_thread& operator=(const Metrics_thread&) = delete;

    // Binds at address and starts serving; the problem when it cannot.
    std::optional<std::string> open(const Listen_address& address);
    int port() const { return endpoint.port(); }

private:
    asio::io_context loop;
    Metrics_endpoint endpoint;
    std::thread serve_metrics;
};

}  // namespace hexmarch
