#pragma once
// The server's figures for its operator: counters and gauges that the
// server's code bumps as things happen, read by the metrics endpoint and
// written out in Prometheus' text format. Every field is a relaxed atomic,
// so bumping costs no lock and any thread may do it; a reader sees each
// figure whole, not all of them at one instant. Owned by the program's main
// (one per server process), outliving the server that bumps it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace hexmarch {

// Why a client was dropped or a connection refused.
enum class Drop_reason { write_failed, queue_limit, write_timeout, silent, taken_over, banned, kicked, full, refused, count };
// What a peer did wrong.
enum class Peer_fault { bad_command, accept_failed, back_connection_failed, command_rate, count };

const char* drop_reason_name(Drop_reason reason);
const char* peer_fault_name(Peer_fault fault);

// A histogram of durations with fixed bounds, in seconds.
class Duration_histogram {
public:
    static constexpr std::array<double, 11> bounds{0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005,
                                                   0.01,   0.02,   0.05,   0.1,   0.4};
    void observe(double seconds);
    // Counts not cumulative, one per bound and the last for those above all.
    std::uint64_t bucket(std::size_t index) const { return buckets[index].load(std::memory_order_relaxed); }
    double sum() const;
    std::uint64_t count() const;

private:
    std::array<std::atomic<std::uint64_t>, bounds.size() + 1> buckets{};
    std::atomic<std::uint64_t> sum_ns{0};
};

struct Metrics {
    using Counter = std::atomic<std::uint64_t>;
    using Gauge = std::atomic<std::int64_t>;

    static void add(Counter& counter, std::uint64_t amount = 1) { counter.fetch_add(amount, std::memory_order_relaxed); }
    static void add(Gauge& gauge, std::int64_t amount) { gauge.fetch_add(amount, std::memory_order_relaxed); }
    static void set(Gauge& gauge, std::int64_t value) { gauge.store(value, std::memory_order_relaxed); }
    void drop(Drop_reason reason) { add(drops[static_cast<std::size_t>(reason)]); }
    void fault(Peer_fault fault) { add(peer_faults[static_cast<std::size_t>(fault)]); }

    Gauge games{0};
    Gauge players{0};      // slots whose "connect" has come
    Gauge connections{0};  // command connections open
    Counter ticks{0};
    Duration_histogram tick_seconds;
    Counter bytes_sent{0};
    Counter bytes_received{0};
    Counter messages_sent{0};
    Counter messages_received{0};
    Counter commands_dropped{0};  // over a connection's rate
    Counter commands_refused{0};  // while the game is paused, or from a spectator
    Counter replay_messages_dropped{0};  // the replay's writer could not keep up
    std::array<Counter, static_cast<std::size_t>(Drop_reason::count)> drops{};
    std::array<Counter, static_cast<std::size_t>(Peer_fault::count)> peer_faults{};
};

// Every figure in Prometheus' text exposition format (version 0.0.4).
std::string prometheus_text(const Metrics& metrics);

inline constexpr const char* prometheus_content_type = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace hexmarch
