// A busy tick of the server with six clients on loopback, each decoding its
// back connection as a client would: the time the tick holds the game lock
// (advancing, encoding per client, queueing), and the time until every client has
// decoded the whole update. Arguments: ticks played first (0: the opening,
// where only the bases change; 300: a busy board), Nagle's algorithm on the
// back connections (1) or off (0), and for the second a pause between ticks
// (not timed), so that a tick finds the connections idle as a tick 0.4 s
// after the last one does; back to back, an update waits for the last
// one's delayed acknowledgement while Nagle's algorithm is on.

#include "joined_client.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace hexmarch;
using namespace hexmarch::bench;

class Six_clients {
public:
    Six_clients(std::int64_t ticks_first, bool nagle, bool compact)
        : server(random, Server_settings{.port = 0, .run_update_loop = false, .back_no_delay = !nagle})
    {
        server.open(view);
        for (int slot = 0; slot < slot_count; ++slot)
            clients.push_back(std::make_unique<Joined_client>(server.port(), Joined_client::Watcher{}, false, compact));
        while (server.player_count() < slot_count)
            std::this_thread::yield();
        if (!server.start_game({}))
            throw std::runtime_error("the game did not start");
        server.update_pass(now);
        // Every side spreads from all it holds, as six active players would.
        for (std::int64_t tick = 0; tick < ticks_first; ++tick) {
            if (tick % 10 == 0)
                server.inspect([](Board& board, const auto&) {
                    for (Cell& cell : board.cells)
                        if (cell.owner >= 0)
                            cell.vectors = {true, true, true, true, true, true};
                    return 0;
                });
            // Read before the next, as in play: a client behind by a few
            // boards is dropped.
            next_tick();
            wait_for_every_client();
        }
        wait_for_every_client();
    }
    ~Six_clients()
    {
        server.exit_game();
        clients.clear();
        server.close();
    }

    // One tick; returns when the server's tick is over (the game lock let go).
    void next_tick()
    {
        now += tick_period_ms;
        benchmark::DoNotOptimize(server.update_pass(now));
        ++expected;
    }
    std::uint64_t bytes_to_first() const { return clients.front()->bytes(); }
    void wait_for_every_client() const
    {
        for (const auto& client : clients)
            client->spin_until(expected);
    }

private:
    Seeded_random random;
    Silent_view view;
    Server server;
    std::vector<std::unique_ptr<Joined_client>> clients;
    std::uint32_t now = 0;
    std::uint64_t expected = 1;  // the board
};

void busy_tick_under_the_lock(benchmark::State& state)
{
    Six_clients game(state.range(0), state.range(1) != 0, state.range(2) != 0);
    for (auto _ : state) {
        game.next_tick();
        // Outside the timing: the next tick starts with every queue empty,
        // as it does 0.4 s later in play.
        state.PauseTiming();
        game.wait_for_every_client();
        state.ResumeTiming();
    }
}

void busy_tick_until_every_client_has_it(benchmark::State& state)
{
    Six_clients game(state.range(0), state.range(1) != 0, state.range(3) != 0);
    const std::uint64_t before = game.bytes_to_first();
    const auto spacing = std::chrono::milliseconds(state.range(2));
    for (auto _ : state) {
        game.next_tick();
        game.wait_for_every_client();
        state.PauseTiming();
        std::this_thread::sleep_for(spacing);
        state.ResumeTiming();
    }
    state.counters["bytes_per_client_per_tick"] =
        static_cast<double>(game.bytes_to_first() - before) / static_cast<double>(state.iterations());
}

void arguments(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"ticks_first", "nagle", "compact"})
        ->Args({0, 1, 0})
        ->Args({300, 1, 0})
        ->Args({300, 1, 1})
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}

BENCHMARK(busy_tick_under_the_lock)->Apply(arguments);

void spaced_arguments(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"ticks_first", "nagle", "pause_ms", "compact"});
    for (const std::int64_t compact : {0, 1})
        for (const std::int64_t pause : {0, 50})
            for (const std::int64_t nagle : {1, 0})
                bench->Args({300, nagle, pause, compact});
    bench->Iterations(100)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
}

BENCHMARK(busy_tick_until_every_client_has_it)->Apply(spaced_arguments);

}  // namespace
