// The threads of a server with six joined clients, and with none: what the
// process runs beyond the bench's own threads and the clients' readers,
// with the main thread counted as the program's. Counters only; the time
// is that of joining six clients.

#include "joined_client.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace hexmarch;
using namespace hexmarch::bench;

double threads_now()
{
    return static_cast<double>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

void threads_of_a_server(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = threads_now();
        Seeded_random random;
        Silent_view view;
        Server server(random, Server_settings{.port = 0});
        server.open(view);
        const double idle = threads_now() - before;
        std::vector<std::unique_ptr<Joined_client>> clients;
        for (int slot = 0; slot < slot_count; ++slot)
            clients.push_back(std::make_unique<Joined_client>(server.port()));
        while (server.player_count() < slot_count)
            std::this_thread::yield();
        if (!server.start_game({}))
            state.SkipWithError("the game did not start");
        // Each client's reader is the bench's, not the server's.
        const double six = threads_now() - before - static_cast<double>(clients.size());
        state.counters["server_threads_idle"] = idle + 1;
        state.counters["server_threads_six_clients"] = six + 1;
        server.exit_game();
        clients.clear();
        server.close();
    }
}

BENCHMARK(threads_of_a_server)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
