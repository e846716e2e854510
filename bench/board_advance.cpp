// One tick of the rules on a mid-game board: every land cell held by one of
// six sides, most cells with vectors, a front of attacks where the sides
// meet, disrupt and attrition on. The board is put back before every tick,
// outside the timed region, so each iteration measures the same tick.

#include "game/board.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>

using namespace hexmarch;

namespace {

class Seeded_random : public Random_source {
public:
    explicit Seeded_random(unsigned seed) : generator(seed) {}
    int draw() override { return std::uniform_int_distribution<int>(0, max_draw)(generator); }
    void reseed(unsigned seed) { generator.seed(seed); }

private:
    std::mt19937 generator;
};

struct Mid_game {
    Seeded_random draws{17};
    std::unique_ptr<Board> board = std::make_unique<Board>();
    std::unique_ptr<std::array<Cell, cell_count>> saved = std::make_unique<std::array<Cell, cell_count>>();
    int fronts = 0;

    Mid_game()
    {
        board->set_random_source(draws);
        board->initialise(false, false, true, true);
        for (int side = 0; side < 6; ++side)
            board->place_bases(side, 9, false);

        // Six territories, three across and two down; troops and vectors at random.
        std::mt19937 choices(5);
        for (Cell& c : board->cells) {
            if (c.height < 0)
                continue;
            c.owner = (c.column * 3 / columns) + 3 * (c.row * 2 / rows);
            c.troops = 20 + static_cast<double>(choices() % 70);
            if (choices() % 10 < 8)
                c.vectors[choices() % 6] = true;
            if (choices() % 10 < 3)
                c.vectors[choices() % 6] = true;
        }
        // Where the sides meet, every cell points at an enemy neighbour.
        for (Cell& c : board->cells) {
            if (c.owner < 0)
                continue;
            for (int d = 0; d < 6; ++d) {
                const Cell* n = board->neighbour(c.column, c.row, directions[d]);
                if (n != nullptr && n->owner >= 0 && n->owner != c.owner) {
                    c.vectors[d] = true;
                    ++fronts;
                    break;
                }
            }
        }
        *saved = board->cells;
    }

    void restore()
    {
        board->cells = *saved;
        draws.reseed(23);
    }
};

void advance_mid_game(benchmark::State& state)
{
    Mid_game game;
    int contested = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.restore();
        state.ResumeTiming();
        game.board->advance(0.4);
        contested = static_cast<int>(game.board->contested_cells.size());
    }
    state.counters["front_cells"] = game.fronts;
    state.counters["contested"] = contested;
}
BENCHMARK(advance_mid_game)->Unit(benchmark::kMicrosecond);

// The same tick drawing from the board's own source, as the programs do.
void advance_mid_game_own_source(benchmark::State& state)
{
    Mid_game game;
    Clock_seeded_random own;  // what each board holds
    game.board->set_random_source(own);
    for (auto _ : state) {
        state.PauseTiming();
        game.restore();
        state.ResumeTiming();
        game.board->advance(0.4);
    }
}
BENCHMARK(advance_mid_game_own_source)->Unit(benchmark::kMicrosecond);

}  // namespace
