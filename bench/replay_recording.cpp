// What recording a game adds to the server's tick under the game lock: the
// recorder's one call after a busy tick (a copy of the cells for its writer
// thread, a whole board's every 10 s of game time), on a board where six
// sides spread. The tick itself and the taking of the records, which the
// clients' views share, are outside the timing. And playing the file of ten
// minutes of such a game: opening it (reading every record once, for the
// score's history) and seeking to a moment.

#include "client/replay_player.h"
#include "game/board.h"
#include "game/player_view.h"
#include "server/replay_recorder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// Six sides spreading from all they hold, as six active players would,
// with a recorder writing the game to a folder of its own.
struct Spreading_game {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "hexmarch-bench-replays";
    Seeded_random draws;
    std::unique_ptr<Board> board = std::make_unique<Board>();
    std::unique_ptr<Board_records> records = std::make_unique<Board_records>();
    std::unique_ptr<Replay_recorder> recorder;
    double seconds = 0;

    Spreading_game()
    {
        std::filesystem::remove_all(folder);
        board->set_random_source(draws);
        board->initialise(false, false, true, false);
        for (int side = 0; side < 6; ++side)
            board->place_bases(side, 2, true);
        Replay_settings settings;
        settings.directory = folder.string();
        recorder = std::make_unique<Replay_recorder>(settings, [](const std::string&) {});
        records->take(*board);
        recorder->game_started({}, *board, *records);
    }
    ~Spreading_game()
    {
        recorder.reset();
        std::filesystem::remove_all(folder);
    }
    // The tick's rules and the records the views share.
    void advance()
    {
        for (Cell& cell : board->cells)
            if (cell.owner >= 0)
                cell.vectors = {true, true, true, true, true, true};
        board->advance(0.4);
        seconds += 0.4;
        records->take(*board);
    }
    void record()
    {
        recorder->ticked(*board, *records, seconds, {});
        board->clear_changes();
    }
    // The file so far, as the writer has it once the queue is written.
    std::string file()
    {
        recorder->game_stopped(seconds);
        recorder->flush();
        const auto written = recorder->written_files();
        std::ifstream in(written.at(0), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

void recorder_call_after_a_busy_tick(benchmark::State& state)
{
    Spreading_game game;
    for (int n = 0; n < state.range(0); ++n) {
        game.advance();
        game.record();
    }
    game.recorder->flush();
    for (auto _ : state) {
        state.PauseTiming();
        game.advance();
        state.ResumeTiming();
        game.recorder->ticked(*game.board, *game.records, game.seconds, {});
        state.PauseTiming();
        game.board->clear_changes();
        state.ResumeTiming();
    }
    game.recorder->flush();
    state.counters["dropped"] = static_cast<double>(game.recorder->dropped());
}

// Ten minutes of game time.
const std::string& ten_minutes()
{
    static const std::string file = [] {
        Spreading_game game;
        for (int tick = 0; tick < 1500; ++tick) {
            game.advance();
            game.record();
        }
        return game.file();
    }();
    return file;
}

void opening_a_ten_minute_replay(benchmark::State& state)
{
    const std::string& file = ten_minutes();
    for (auto _ : state) {
        Replay_player player(file);
        benchmark::DoNotOptimize(player.length_ms());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

void seeking_in_a_ten_minute_replay(benchmark::State& state)
{
    Replay_player player(ten_minutes());
    std::mt19937 moments(3);
    for (auto _ : state) {
        player.seek(static_cast<std::uint32_t>(moments() % player.length_ms()));
        benchmark::DoNotOptimize(player.position_ms());
    }
}

BENCHMARK(recorder_call_after_a_busy_tick)
    ->ArgNames({"ticks_first"})
    ->Arg(0)
    ->Arg(300)
    ->Iterations(250)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(opening_a_ten_minute_replay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(seeking_in_a_ten_minute_replay)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
