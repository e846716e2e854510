// What the metrics cost: a whole scrape of the endpoint over loopback (the
// server's share of a scrape every second is its time over a second), the
// text alone, and a count on the server's hot paths.

#include "server/metrics.h"
#include "server/metrics_endpoint.h"

#include <benchmark/benchmark.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <thread>

namespace {

using namespace hexmarch;

// Gives both text benchmarks the same numbers to format; the loop spreads a thousand observations
// evenly from 0 to 0.0999.
void fill(Metrics& metrics)
{
    Metrics::set(metrics.games, 1);
    Metrics::set(metrics.players, 6);
    Metrics::add(metrics.ticks, 90000);
    Metrics::add(metrics.bytes_sent, 123456789);
    for (int i = 0; i < 1000; ++i)
        metrics.tick_seconds.observe(0.0001 * i);
}

// Each iteration opens a new connection, so the time covers connect, request, formatting on the
// serving thread and reading to the end.
void BM_Scrape(benchmark::State& state)
{
    Metrics metrics;
    fill(metrics);
    asio::io_context loop;
    Metrics_endpoint endpoint(loop, [&] { return prometheus_text(metrics); });
    // Port 0 lets the system pick a free one, read back below through port(). A true result is an
    // error, and returning here is fine because no thread has started yet.
    if (endpoint.open({"127.0.0.1", 0})) {
        state.SkipWithError("cannot listen");
        return;
    }
    std::thread serve([&] { loop.run(); });
    const asio::ip::tcp::endpoint where(asio::ip::make_address("127.0.0.1"),
                                        static_cast<unsigned short>(endpoint.port()));
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Never run: the client side makes only blocking calls.
    asio::io_context io;
    std::size_t bytes = 0;
    for (auto _ : state) {
        asio::ip::tcp::socket socket(io);
        socket.connect(where);
        asio::write(socket, asio::buffer(request));
        std::string answer;
        std::error_code error;
        // Reads until the endpoint closes the connection. That end of file arrives as an error,
        // which the error_code overload takes instead of throwing.
        asio::read(socket, asio::dynamic_buffer(answer), error);
        bytes = answer.size();
        benchmark::DoNotOptimize(answer.data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    // Stop comes before join, since run() would otherwise go on while the endpoint has work
    // pending.
    loop.stop();
    serve.join();
}
BENCHMARK(BM_Scrape)->Unit(benchmark::kMicrosecond);

void BM_PrometheusText(benchmark::State& state)
{
    Metrics metrics;
    fill(metrics);
    for (auto _ : state) {
        std::string text = prometheus_text(metrics);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PrometheusText)->Unit(benchmark::kMicrosecond);

// One iteration is four updates from a single thread, so contention between threads is not
// measured.
void BM_CountAndTimeATick(benchmark::State& state)
{
    Metrics metrics;
    for (auto _ : state) {
        Metrics::add(metrics.ticks);
        metrics.tick_seconds.observe(0.0004);
        Metrics::add(metrics.bytes_sent, 64);
        Metrics::add(metrics.messages_sent);
    }
    benchmark::DoNotOptimize(metrics.ticks.load());
}
BENCHMARK(BM_CountAndTimeATick);

}  // namespace
