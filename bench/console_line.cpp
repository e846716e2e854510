// The console server's reading of one endless line: 64 MiB without a line
// feed on standard input, then "status" and "exit". The line is refused as
// it passes the limit and skipped; the time is from the first byte written
// to "status" answered and "exit" carried out. Standard input is a pipe fed
// by a thread of the bench; the panel's output goes to memory. Counter: how
// far the process's peak resident set grew during a run (the feeding thread
// writes from one 64 KiB block, so the growth is the reader's).

#include "joined_client.h"
#include "common/console_input.h"
#include "server/console_main.h"
#include "server/console_panel.h"
#include "tests/support/process_memory.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace hexmarch;
using namespace hexmarch::bench;
using namespace hexmarch::testing;

constexpr std::size_t line_bytes = 64u << 20;

void write_all(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void endless_console_line(benchmark::State& state)
{
    const int saved_input = ::dup(STDIN_FILENO);
    Seeded_random random;
    Server server(random, Server_settings{.port = 0, .run_update_loop = false});
    long most_growth_kb = 0;
    bool answered = true;
    for (auto _ : state) {
        state.PauseTiming();
        int feed[2];
        if (::pipe(feed) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        ::dup2(feed[0], STDIN_FILENO);
        ::close(feed[0]);
        std::ostringstream out;
        std::ostringstream errors;
        Console_panel panel(server, out, errors);
        Console_input input;
        const long before_kb = resident_kb();
        reset_peak_resident();
        state.ResumeTiming();

        std::thread feeder([descriptor = feed[1]] {
            const std::string block(64 * 1024, 'x');
            for (std::size_t sent = 0; sent < line_bytes; sent += block.size())
                write_all(descriptor, block);
            write_all(descriptor, "\nstatus\nexit\n");
            ::close(descriptor);
        });
        serve_console_commands(input, panel);

        state.PauseTiming();
        feeder.join();
        most_growth_kb = std::max(most_growth_kb, peak_resident_kb() - before_kb);
        answered = answered && out.str().starts_with("status Stopped") &&
                   errors.str().find("is at most") != std::string::npos;
        state.ResumeTiming();
    }
    ::dup2(saved_input, STDIN_FILENO);
    ::close(saved_input);
    if (!answered)
        state.SkipWithError("status was not answered, or the line not refused");
    state.counters["peak_growth_kb"] = static_cast<double>(most_growth_kb);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line_bytes));
}

}  // namespace

BENCHMARK(endless_console_line)->Unit(benchmark::kMillisecond)->UseRealTime();
