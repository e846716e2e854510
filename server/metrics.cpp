/*
 * Turns the server's live figures into the text a Prometheus scraper reads, and sorts durations
 * into histogram buckets. prometheus_text builds the page in one string: head writes the lines
 * that introduce a figure, single and family write the samples below them. The name tables are
 * indexed by enum value and serve both the labels on the page and the name lookups.
 */
#include "server/metrics.h"

#include <cstdio>

namespace hexmarch {
namespace {

// The enum's value is the index, so the names must stand in the order of Drop_reason; a swapped
// pair would still compile and label the counts wrongly.
constexpr const char* drop_names[] = {"write_failed", "queue_limit", "write_timeout", "silent",
                                      "taken_over",   "banned",      "kicked",       "full",
                                      "refused"};
constexpr const char* fault_names[] = {"bad_command", "accept_failed", "back_connection_failed", "command_rate"};
// Stops the build when an enum gains or loses a value and its table does not follow. Only the
// number of names is checked, not their order.
static_assert(std::size(drop_names) == static_cast<std::size_t>(Drop_reason::count));
static_assert(std::size(fault_names) == static_cast<std::size_t>(Peer_fault::count));

// Shortest text that reads back as the same double, as the format wants.
std::string number(double value)
{
    // Seventeen significant digits bring back any finite double, so this is the fallback. The loop
    // tries fewer first: 0.1 returns as "0.1" at one digit, where seventeen would give
    // "0.10000000000000001".
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    for (int digits = 1; digits < 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
        double back = 0;
        if (std::sscanf(shorter, "%lf", &back) == 1 && back == value)
            return shorter;
    }
    return text;
}

// The help text goes in unescaped, so it must hold no line break or backslash.
void head(std::string& text, const char* name, const char* type, const char* help)
{
    text.append("# HELP ").append(name).append(" ").append(help).append("\n");
    text.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

template <class Value>
void single(std::string& text, const char* name, const char* type, const char* help, const std::atomic<Value>& value)
{
    head(text, name, type, help);
    text.append(name).append(" ").append(std::to_string(value.load(std::memory_order_relaxed))).append("\n");
}

// Both arrays share the deduced size, so a name table of another length does not compile. A sample
// comes out as hexmarch_drops_total{reason="banned"} 3.
template <std::size_t size>
void family(std::string& text, const char* name, const char* help, const char* label,
            const std::array<Metrics::Counter, size>& counters, const char* const (&names)[size])
{
    head(text, name, "counter", help);
    for (std::size_t index = 0; index < size; ++index)
        text.append(name)
            .append("{")
            .append(label)
            .append("=\"")
            .append(names[index])
            .append("\"} ")
            .append(std::to_string(counters[index].load(std::memory_order_relaxed)))
            .append("\n");
}

}  // namespace

// The count value is no reason: it would index one past the table's end.
const char* drop_reason_name(Drop_reason reason) { return drop_names[static_cast<std::size_t>(reason)]; }
const char* peer_fault_name(Peer_fault fault) { return fault_names[static_cast<std::size_t>(fault)]; }

void Duration_histogram::observe(double seconds)
{
    // A bound belongs to its own bucket: 0.0002 s stops at index 1, while 0.5 s passes all eleven
    // bounds and lands in the last bucket, index 11.
    std::size_t index = 0;
    while (index < bounds.size() && seconds > bounds[index])
        ++index;
    buckets[index].fetch_add(1, std::memory_order_relaxed);
    // A negative double has no defined conversion to an unsigned integer, so it adds 0 to the sum,
    // though its bucket still counts it.
    const double ns = seconds > 0 ? seconds * 1e9 : 0;
    sum_ns.fetch_add(static_cast<std::uint64_t>(ns), std::memory_order_relaxed);
}

double Duration_histogram::sum() const { return static_cast<double>(sum_ns.load(std::memory_order_relaxed)) / 1e9; }

std::uint64_t Duration_histogram::count() const
{
    std::uint64_t total = 0;
    for (const auto& bucket : buckets)
        total += bucket.load(std::memory_order_relaxed);
    return total;
}

std::string prometheus_text(const Metrics& metrics)
{
    std::string text;
    text.reserve(4096);
    single(text, "hexmarch_games", "gauge", "Games the server holds.", metrics.games);
    single(text, "hexmarch_players", "gauge", "Players in the server's games.", metrics.players);
    single(text, "hexmarch_connections", "gauge", "Command connections open.", metrics.connections);
    single(text, "hexmarch_ticks_total", "counter", "Ticks of the rules, over all games.", metrics.ticks);

    const char* tick = "hexmarch_tick_duration_seconds";
    head(text, tick, "histogram", "How long a tick of the rules took.");
    // The format wants each bucket to include those below it: counts of 3, 2 and 0 are written as
    // 3, 5 and 5. The loop goes one past the bounds for the "+Inf" bucket.
    std::uint64_t cumulative = 0;
    for (std::size_t index = 0; index <= Duration_histogram::bounds.size(); ++index) {
        cumulative += metrics.tick_seconds.bucket(index);
        const std::string bound =
            index < Duration_histogram::bounds.size() ? number(Duration_histogram::bounds[index]) : "+Inf";
        text.append(tick).append("_bucket{le=\"").append(bound).append("\"} ").append(std::to_string(cumulative)).append("\n");
    }
    text.append(tick).append("_sum ").append(number(metrics.tick_seconds.sum())).append("\n");
    // Uses the running total rather than count(), which would load the buckets again: a tick
    // observed in between would make this differ from the "+Inf" bucket.
    text.append(tick).append("_count ").append(std::to_string(cumulative)).append("\n");

    single(text, "hexmarch_sent_bytes_total", "counter", "Bytes sent to clients.", metrics.bytes_sent);
    single(text, "hexmarch_received_bytes_total", "counter", "Bytes received from clients.", metrics.bytes_received);
    single(text, "hexmarch_sent_messages_total", "counter", "Messages sent to clients.", metrics.messages_sent);
    single(text, "hexmarch_received_messages_total", "counter", "Commands received from clients.",
           metrics.messages_received);
    single(text, "hexmarch_dropped_commands_total", "counter", "Commands dropped over a connection's rate.",
           metrics.commands_dropped);
    single(text, "hexmarch_refused_commands_total", "counter", "Commands refused: while the game was paused, or from a spectator.",
           metrics.commands_refused);
    single(text, "hexmarch_dropped_replay_messages_total", "counter",
           "Messages left out of replay files because the disk could not keep up.", metrics.replay_messages_dropped);
    family(text, "hexmarch_drops_total", "Clients dropped and connections refused, by reason.", "reason",
           metrics.drops, drop_names);
    family(text, "hexmarch_peer_faults_total", "Faults of peers, by kind.", "kind", metrics.peer_faults, fault_names);
    return text;
}

}  // namespace hexmarch
