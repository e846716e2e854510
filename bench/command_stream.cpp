// The server's processor time for one client streaming 10 MB of commands
// (left clicks toggling a vector of its base, then one right click that
// shows the stream has been read). The client writes in blocks of 64 KiB;
// its thread's time and the bench thread's polls are taken off the
// process's, which leaves the server's threads. Counters: the server's
// processor time per run and per MB, and the rate the commands went in at.

#include "joined_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

namespace {

using namespace hexmarch;
using namespace hexmarch::bench;

double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double process_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void stream_of_commands(benchmark::State& state)
{
    constexpr std::size_t stream_bytes = 10u << 20;
    Seeded_random random;
    Silent_view view;
    Server server(random, Server_settings{.port = 0, .run_update_loop = false});
    server.open(view);
    Joined_client client(server.port());
    while (server.player_count() < 1)
        std::this_thread::yield();
    if (!server.start_game({}))
        state.SkipWithError("the game did not start");
    const int base = server.inspect([&](Board& board, const auto&) {
        for (int index = 0; index < cell_count; ++index)
            if (board.cells[index].is_base && board.cells[index].owner == client.slot)
                return index;
        return -1;
    });
    const Cell& cell = server.inspect([&](Board& board, const auto&) -> const Cell& { return board.cells[base]; });
    const std::int32_t centre_x = cell.x + cell_box / 2, centre_y = cell.y + cell_box / 2;

    // An even number of toggles, so that they leave the vector as it was.
    std::string toggles;
    const std::string toggle = protocol::encode_mouse(protocol::button_left, centre_x + 8, centre_y + 1);
    while (toggles.size() + 2 * toggle.size() <= stream_bytes)
        toggles += toggle + toggle;
    // The last direction alternates, so that each run ends in a state of its own.
    const Direction last_ways[] = {directions[3], directions[4]};
    const std::string last_clicks[] = {protocol::encode_mouse(protocol::button_right, centre_x - 8, centre_y - 1),
                                       protocol::encode_mouse(protocol::button_right, centre_x, centre_y - 8)};

    double server_seconds = 0, wall_seconds = 0;
    int run = 0;
    for (auto _ : state) {
        const std::string stream = toggles + last_clicks[run % 2];
        const Direction last = last_ways[run % 2];
        ++run;
        const double process_before = process_seconds();
        const double bench_before = thread_seconds();
        const auto began = std::chrono::steady_clock::now();
        double sender_seconds = 0;
        std::thread sender([&] {
            const double before = thread_seconds();
            constexpr std::size_t block = 64 * 1024;
            for (std::size_t at = 0; at < stream.size(); at += block)
                client.command.connection().write_all(stream.data() + at, std::min(block, stream.size() - at));
            sender_seconds = thread_seconds() - before;
        });
        const auto only_last = [&] {
            return server.inspect([&](Board& board, const auto&) {
                const Cell& now = board.cells[base];
                for (const Direction d : directions)
                    if (now.vectors[index_of(d)] != (d == last))
                        return false;
                return true;
            });
        };
        while (!only_last())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        sender.join();
        server_seconds += process_seconds() - process_before - sender_seconds - (thread_seconds() - bench_before);
    }
    const double megabytes = static_cast<double>(stream_bytes) / (1 << 20) * static_cast<double>(run);
    state.counters["server_cpu_ms_per_10MB"] = server_seconds * 1000 / static_cast<double>(run);
    state.counters["server_cpu_ms_per_MB"] = server_seconds * 1000 / megabytes;
    state.counters["MB_per_s"] = megabytes / wall_seconds;
    server.exit_game();
    server.close();
}

BENCHMARK(stream_of_commands)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
