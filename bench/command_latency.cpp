// From a command to the first update that shows it, over loopback with six
// clients and the server's own clock: each client toggles a vector of its
// base at a random moment of the tick and times the update that carries the
// new vector. The tick is 0.4 s, so the times spread over about one tick;
// p50 and p99 are the counters. Argument: Nagle's algorithm on both
// connections (1) or off (0).

#include "joined_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace hexmarch;
using namespace hexmarch::bench;
using Clock = std::chrono::steady_clock;

// One client's probe: the base it toggles and the vector state it waits for.
struct Probe {
    // Guards the three fields below, which the thread delivering the client's messages and the
    // sender thread both use.
    std::mutex lock;
    std::condition_variable seen;
    std::optional<protocol::Cell_record> base;  // from the board
    std::optional<bool> awaited;                 // the vector's state to come
    Clock::time_point shown_at{};

    // Runs for each message the client receives. A new board sets the base from a record that is a
    // base owned by this slot. Any record of that base whose vector 0 has the awaited state ends
    // the wait.
    void take(std::int32_t slot, const protocol::Board_message& message)
    {
        std::lock_guard guard(lock);
        for (const protocol::Cell_record& record : message.records) {
            if (message.kind == protocol::Board_message::Kind::new_board && record.is_base && record.owner == slot)
                base = record;
            if (base && awaited && record.column == base->column && record.row == base->row &&
                record.vectors[0] == *awaited) {
                // Clearing the wait makes the first match count: later records with the same state
                // leave shown_at alone.
                awaited.reset();
                shown_at = Clock::now();
            }
        }
        seen.notify_all();
    }
};

void command_to_update(benchmark::State& state)
{
    const bool nagle = state.range(0) != 0;
    constexpr int samples_per_client = 40;
    Seeded_random random;
    Silent_view view;
    Server server(random, Server_settings{.port = 0, .run_update_loop = true, .back_no_delay = !nagle});
    server.open(view);
    // Declared before the clients, whose callbacks keep references to these probes, so the probes
    // outlive them.
    std::array<Probe, slot_count> probes;
    std::vector<std::unique_ptr<Joined_client>> clients;
    for (int index = 0; index < slot_count; ++index) {
        Probe& probe = probes[index];
        clients.push_back(std::make_unique<Joined_client>(
            server.port(),
            [&probe](std::int32_t slot, const protocol::Board_message& message) { probe.take(slot, message); },
            !nagle));
    }
    while (server.player_count() < slot_count)
        std::this_thread::yield();
    if (!server.start_game({}))
        state.SkipWithError("the game did not start");

    std::vector<double> latencies_ms;
    std::mutex latencies_lock;
    for (auto _ : state) {
        std::vector<std::thread> senders;
        for (int index = 0; index < slot_count; ++index)
            senders.emplace_back([&, index] {
                Probe& probe = probes[index];
                // A fixed seed per client gives the same offsets on every run, yet different ones
                // between clients.
                std::mt19937 pick(static_cast<unsigned>(index) + 1);
                std::uniform_int_distribution<int> offset_us(0, tick_period_ms * 1000);
                {
                    std::unique_lock guard(probe.lock);
                    probe.seen.wait(guard, [&] { return probe.base.has_value(); });
                }
                // The vector is taken to start off. An even number of samples leaves it off again
                // at the end.
                bool on = false;
                for (int sample = 0; sample < samples_per_client; ++sample) {
                    std::this_thread::sleep_for(std::chrono::microseconds(offset_us(pick)));
                    std::int32_t x = 0, y = 0;
                    {
                        std::lock_guard guard(probe.lock);
                        on = !on;
                        // Set before the command goes out, so even the quickest update finds the
                        // wait in place. Updates still showing the old state don't match.
                        probe.awaited = on;
                        // A point right of the cell's centre, the click that toggles vector 0,
                        // which take() watches.
                        x = probe.base->x + cell_box / 2 + 8;
                        y = probe.base->y + cell_box / 2 + 1;
                    }
                    const auto sent = Clock::now();
                    clients[index]->command << protocol::encode_mouse(protocol::button_left, x, y);
                    std::unique_lock guard(probe.lock);
                    // Two seconds is five ticks. On a timeout the thread gives up its remaining
                    // samples, and the count after the loop comes out short.
                    if (!probe.seen.wait_for(guard, std::chrono::seconds(2), [&] { return !probe.awaited; }))
                        return;
                    // Taken while probe.lock is still held, which also keeps shown_at stable;
                    // nothing here takes the two locks in the opposite order.
                    std::lock_guard record(latencies_lock);
                    latencies_ms.push_back(std::chrono::duration<double, std::milli>(probe.shown_at - sent).count());
                }
            });
        for (std::thread& sender : senders)
            sender.join();
    }
    if (latencies_ms.size() != static_cast<std::size_t>(slot_count * samples_per_client * state.iterations()))
        state.SkipWithError("a command was never shown");
    std::sort(latencies_ms.begin(), latencies_ms.end());
    // Picks from the sorted samples by truncated index: with 240 samples, 0.50 gives 119.5 and so
    // index 119, and 0.99 gives 236.61 and so index 236.
    const auto at = [&](double share) {
        return latencies_ms.empty() ? 0.0 : latencies_ms[static_cast<std::size_t>(share * (latencies_ms.size() - 1))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies_ms.empty() ? 0.0 : latencies_ms.back();
    state.counters["samples"] = static_cast<double>(latencies_ms.size());
    server.exit_game();
    clients.clear();
    server.close();
}

// One iteration already gathers every client's samples. Its wall time includes the random sleeps,
// so the counters carry the result.
BENCHMARK(command_to_update)
    ->ArgName("nagle")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
