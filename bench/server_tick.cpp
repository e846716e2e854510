// One whole tick of the server (advance and broadcast) with six clients on
// loopback, whose readers drain their back connections as a client would.

#include "common/socket.h"
#include "game/random.h"
#include "server/server.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace hexmarch;

class Seeded_random : public Random_source {
public:
    int draw() override { return static_cast<int>(generator() % (max_draw + 1)); }

private:
    std::mt19937 generator{7};
};

class Silent_view : public Server_view {
public:
    void show_player_count(int) override {}
};

// A client that has joined and counts what arrives on its back connection.
class Draining_client {
public:
    explicit Draining_client(std::int32_t port)
    {
        command.connect_to("127.0.0.1", port);
        command << protocol::encode_connect("bench", back.local_port());
        int slot = -1;
        if (!(command >> slot))
            throw std::runtime_error("no reply to connect");
        back.listen_and_accept();
        reader = std::thread([this] {
            char chunk[65536];
            for (;;) {
                const auto got = back.connection().read_some(chunk, sizeof chunk);
                if (got <= 0)
                    return;
                received += static_cast<std::uint64_t>(got);
            }
        });
    }
    ~Draining_client()
    {
        back.shut_down();
        reader.join();
    }

    std::atomic<std::uint64_t> received{0};

private:
    Socket command{-1};
    Socket back{0};
    std::thread reader;
};

// Waits until nothing more arrives: what was sent has been read.
std::uint64_t settled(const Draining_client& client)
{
    std::uint64_t before = client.received;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::uint64_t now = client.received;
        if (now == before)
            return now;
        before = now;
    }
}

void whole_tick_six_clients(benchmark::State& state)
{
    Seeded_random random;
    Silent_view view;
    Server server(random, Server_settings{.port = 0, .run_update_loop = false});
    server.open(view);
    std::vector<std::unique_ptr<Draining_client>> clients;
    for (int slot = 0; slot < slot_count; ++slot)
        clients.push_back(std::make_unique<Draining_client>(server.port()));
    while (server.player_count() < slot_count)
        std::this_thread::yield();
    if (!server.start_game({}))
        state.SkipWithError("the game did not start");
    std::uint32_t now = 0;
    server.update_pass(now);
    // Optionally a busy board first: every side spreads from all it holds,
    // as six active players would.
    for (std::int64_t warm_up = 0; warm_up < state.range(0); ++warm_up) {
        if (warm_up % 10 == 0)
            server.inspect([](Board& board, const auto&) {
                for (Cell& cell : board.cells)
                    if (cell.owner >= 0)
                        cell.vectors = {true, true, true, true, true, true};
                return 0;
            });
        now += tick_period_ms;
        server.update_pass(now);
    }
    const std::uint64_t after_board = settled(*clients[0]);

    std::int64_t ticks = 0;
    for (auto _ : state) {
        now += tick_period_ms;
        benchmark::DoNotOptimize(server.update_pass(now));
        ++ticks;
    }
    const std::uint64_t sent = settled(*clients[0]) - after_board;
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["bytes_per_client_per_tick"] = static_cast<double>(sent) / static_cast<double>(ticks);
    server.exit_game();
    server.close();
}

// Argument: ticks played before the measurement (0: the opening, where
// only the bases change).
BENCHMARK(whole_tick_six_clients)
    ->Arg(0)
    ->Arg(300)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
