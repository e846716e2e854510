// One server and 1,000 idle connections to it: six joined clients that
// send nothing and 994 peers that connect and stay silent (the server has
// six slots; it closes a connection that finds them held by clients that
// spoke). Counters: the resident memory the server grew by, and the
// processor time the process spends per second of idleness after. Run it
// in a private network namespace (unshare -rn), where loopback is the
// bench's alone.

#include "joined_client.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace hexmarch;
using namespace hexmarch::bench;

double resident_megabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double process_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A plain connection that never sends; closed when it goes.
int silent_peer(std::int32_t port)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (handle >= 0 && ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(handle);
        return -1;
    }
    return handle;
}

void thousand_idle_connections(benchmark::State& state)
{
    constexpr int connections = 1000;
    constexpr auto idle_for = std::chrono::seconds(5);
    for (auto _ : state) {
        Seeded_random random;
        Silent_view view;
        Server server(random, Server_settings{.port = 0});
        server.open(view);
        const double memory_before = resident_megabytes();
        std::vector<std::unique_ptr<Joined_client>> clients;
        for (int slot = 0; slot < slot_count; ++slot)
            clients.push_back(std::make_unique<Joined_client>(server.port()));
        std::vector<int> peers;
        for (int peer = slot_count; peer < connections; ++peer)
            peers.push_back(silent_peer(server.port()));
        while (server.player_count() < slot_count)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double cpu_before = process_seconds();
        std::this_thread::sleep_for(idle_for);
        const double cpu_per_second = (process_seconds() - cpu_before) / std::chrono::duration<double>(idle_for).count();
        int refused = 0;
        for (int handle : peers) {
            char byte;
            refused += handle < 0 || ::recv(handle, &byte, 1, MSG_DONTWAIT) == 0;
        }
        state.counters["server_rss_growth_MB"] = resident_megabytes() - memory_before;
        state.counters["idle_cpu_ms_per_s"] = cpu_per_second * 1000;
        state.counters["peers_closed_by_server"] = refused;
        for (int handle : peers)
            if (handle >= 0)
                ::close(handle);
        clients.clear();
        server.close();
    }
}

BENCHMARK(thousand_idle_connections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
