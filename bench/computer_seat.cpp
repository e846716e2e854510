// The cost per tick of the computer holding a side inside the server: one
// side's step (its view's update, the board copy reading it, the brain's
// decision and its presses on the board) in a game of six such sides with
// explore and hidden vectors on, by level. The game is played to the
// middle outside the timing (ticks from warm_up_ticks on), then each
// iteration is one tick: the board advances and every side steps, and side
// 0's step alone is timed; the counter under_lock_us is the part of it the
// server does under the game lock (seeing the update and acting on the
// board; the thinking is done without it). A game that ends for side 0
// starts again.

#include "bot/levels.h"
#include "game/board.h"
#include "game/player_view.h"
#include "server/computer_seat.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <random>

using namespace hexmarch;

namespace {

constexpr int sides_in_game = 6;
constexpr int warm_up_ticks = 300;
constexpr double tick_seconds = 0.4;

class Seeded_random : public Random_source {
public:
    explicit Seeded_random(unsigned seed) : generator(seed) {}
    int draw() override { return std::uniform_int_distribution<int>(0, max_draw)(generator); }

private:
    std::mt19937 generator;
};

struct Held_game {
    Seeded_random draws{29};
    std::unique_ptr<Board> board;
    std::unique_ptr<Board_records> records = std::make_unique<Board_records>();
    std::array<std::unique_ptr<Computer_seat>, sides_in_game> seats;
    int level;

    explicit Held_game(int brain_level) : level(brain_level) { start(); }

    void start()
    {
        board = std::make_unique<Board>();
        board->set_random_source(draws);
        board->initialise(true, true, true, false);
        for (int side = 0; side < sides_in_game; ++side)
            board->place_bases(side, 2, true);
        records->take(*board);
        for (int side = 0; side < sides_in_game; ++side)
            seats[side] = std::make_unique<Computer_seat>(side, level, *board, *records);
        for (int tick = 0; tick < warm_up_ticks; ++tick)
            advance(-1);
    }

    bool side_0_plays() const
    {
        for (const Cell& cell : board->cells)
            if (cell.owner == 0)
                return true;
        return false;
    }

    struct Timed {
        std::chrono::steady_clock::duration whole{};
        std::chrono::steady_clock::duration under_lock{};
    };

    // One tick as the server runs it; the times of the timed side's step.
    Timed advance(int timed_side)
    {
        board->advance(tick_seconds);
        records->take(*board);
        board->clear_changes();
        Timed timed;
        for (int side = 0; side < sides_in_game; ++side) {
            using Clock = std::chrono::steady_clock;
            const auto started = Clock::now();
            const std::string update = seats[side]->see(*board, *records);
            const auto seen = Clock::now();
            const auto presses = seats[side]->think(update);
            const auto thought = Clock::now();
            seats[side]->act(*board, presses);
            const auto acted = Clock::now();
            if (side == timed_side)
                timed = {acted - started, (seen - started) + (acted - thought)};
        }
        return timed;
    }
};

void BM_ComputerSeatStep(benchmark::State& state)
{
    Held_game game(static_cast<int>(state.range(0)));
    double under_lock = 0;
    for (auto _ : state) {
        if (!game.side_0_plays())
            game.start();
        const auto timed = game.advance(0);
        state.SetIterationTime(std::chrono::duration<double>(timed.whole).count());
        under_lock += std::chrono::duration<double, std::micro>(timed.under_lock).count();
    }
    state.counters["under_lock_us"] = benchmark::Counter(under_lock, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::string(level_name(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_ComputerSeatStep)
    ->DenseRange(lowest_level, highest_level)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

}  // namespace
