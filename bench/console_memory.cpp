// The console server's resident memory at rest: the real program, started
// as an operator starts it ("hexmarch-server --console", which hands over to
// the console program), in a network namespace of its own, measured once it
// answers its first command. Counters: rss_MB, idle and with a game running
// and nobody in it.

#include "tests/support/child_process.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using hexmarch::testing::Child_process;
using hexmarch::testing::system_program;

long resident_kb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// unshare and sh both exec, so the child's pid ends as the server's.
Child_process console_server()
{
    return Child_process({system_program("unshare"), "-rn", "sh", "-c",
                          system_program("ip") + " link set lo up && exec " HEXMARCH_SERVER_BIN " --console"});
}

void measure(benchmark::State& state, bool running)
{
    double total_mb = 0;
    for (auto _ : state) {
        auto server = console_server();
        if (running) {
            server.write("start\n");
            if (!server.wait_for_line("status Running")) {
                state.SkipWithError("the server did not start a game");
                return;
            }
        }
        server.write("status\n");
        if (!server.read_line()) {
            state.SkipWithError("the server did not answer");
            return;
        }
        const long kb = resident_kb(server.pid());
        total_mb += static_cast<double>(kb) / 1024.0;
        server.write("exit\n");
        server.wait();
    }
    state.counters["rss_MB"] = total_mb / static_cast<double>(state.iterations());
}

void BM_ConsoleServerIdle(benchmark::State& state) { measure(state, false); }
void BM_ConsoleServerRunningEmpty(benchmark::State& state) { measure(state, true); }

BENCHMARK(BM_ConsoleServerIdle)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleServerRunningEmpty)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

}  // namespace
