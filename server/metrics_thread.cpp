/*
 * Serves the metrics page from a loop and thread of its own, stopped and joined before the
 * endpoint is destroyed.
 */
#include "server/metrics_thread.h"

namespace hexmarch {

Metrics_thread::Metrics_thread(const Metrics& metrics)
    : endpoint(loop, [&metrics] { return prometheus_text(metrics); })
{
}

Metrics_thread::~Metrics_thread()
{
    loop.stop();
    if (serve_metrics.joinable())
        serve_metrics.join();
}

std::optional<std::string> Metrics_thread::open(const Listen_address& address)
{
    if (auto problem = endpoint.open(address))
        return problem;
    // Started only after open has queued an accept: without work, run would return at once.
    serve_metrics = std::thread([this] { loop.run(); });
    return std::nullopt;
}

}  // namespace hexmarch
