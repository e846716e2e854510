// What recording a game adds to the server's tick under the game lock: the
// recorder's one call after a busy tick (its own spectator's update, a whole
// board every 10 s of game time, handed to the writer thread), on a board
// where six sides spread. The tick itself and the taking of the records,
// which the clients' views share, are outside the timing.

#include "game/board.h"
#include "game/player_view.h"
#include "server/replay_recorder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

using namespace hexmarch;

namespace {

class Seeded_random : public Random_source {
public:
    int draw() override { return std::uniform_int_distribution<int>(0, max_draw)(generator); }

private:
    std::mt19937 generator{11};
};

void recorder_call_after_a_busy_tick(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / "hexmarch-bench-replays";
    std::filesystem::remove_all(folder);
    Seeded_random draws;
    auto board = std::make_unique<Board>();
    board->set_random_source(draws);
    board->initialise(false, false, true, false);
    for (int side = 0; side < 6; ++side)
        board->place_bases(side, 2, true);
    auto records = std::make_unique<Board_records>();
    Replay_settings settings;
    settings.directory = folder.string();
    Replay_recorder recorder(settings, [](const std::string&) {});
    records->take(*board);
    recorder.game_started({}, *board, *records);
    double seconds = 0;
    const auto tick = [&] {
        // Every side spreads from all it holds, as six active players would.
        for (Cell& cell : board->cells)
            if (cell.owner >= 0)
                cell.vectors = {true, true, true, true, true, true};
        board->advance(0.4);
        seconds += 0.4;
        records->take(*board);
    };
    for (int n = 0; n < state.range(0); ++n) {
        tick();
        recorder.ticked(*board, *records, seconds, {});
        board->clear_changes();
    }
    recorder.flush();
    for (auto _ : state) {
        state.PauseTiming();
        tick();
        state.ResumeTiming();
        recorder.ticked(*board, *records, seconds, {});
        state.PauseTiming();
        board->clear_changes();
        state.ResumeTiming();
    }
    recorder.flush();
    state.counters["dropped"] = static_cast<double>(recorder.dropped());
    std::filesystem::remove_all(folder);
}

BENCHMARK(recorder_call_after_a_busy_tick)
    ->ArgNames({"ticks_first"})
    ->Arg(0)
    ->Arg(300)
    ->Iterations(250)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
