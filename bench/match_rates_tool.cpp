// Win rates of the computer players' levels against each other, on the
// model with the match harness: level 1 against a side that gives no
// orders, level 2 against level 1, level 3 against level 2. The brains swap
// slots from game to game. Usage: bench_match_rates [games] [tick limit] [threads] [pairing 1..3, 0 for all]

#include "tests/support/match.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

struct Pairing {
    const char* name;
    int strong;  // level of the side expected to win
    int weak;    // 0 for a passive side
};

struct Tally {
    std::atomic<int> strong_wins{0};
    std::atomic<int> weak_wins{0};
    std::atomic<int> undecided{0};
    std::atomic<long> ticks{0};
    std::atomic<long> winning_ticks{0};
};

void play_one(const Pairing& p, int game, int tick_limit, Tally& tally)
{
    Match_rules rules;
    rules.tick_limit = tick_limit;
    const int strong_side = game % 2;
    const int weak_side = 1 - strong_side;
    Match match(rules, 1000u + static_cast<unsigned>(game));
    match.set_brain(strong_side, p.strong, 7u * game + 1);
    if (p.weak > 0)
        match.set_brain(weak_side, p.weak, 7u * game + 2);
    const Match_result r = match.play();
    tally.ticks += r.ticks;
    if (r.winner == strong_side) {
        ++tally.strong_wins;
        tally.winning_ticks += r.ticks;
    } else if (r.winner == weak_side) {
        ++tally.weak_wins;
    } else {
        ++tally.undecided;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int games = argc > 1 ? std::atoi(argv[1]) : 100;
    const int tick_limit = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
    const std::vector<Pairing> pairings{{"level 1 vs passive", 1, 0}, {"level 2 vs level 1", 2, 1}, {"level 3 vs level 2", 3, 2}};
    std::printf("%d games per pairing, two sides, 2 grouped bases each, explore, hidden enemy vectors, attrition; "
                "tick limit %d (%.0f s of game time)\n",
                games, tick_limit, tick_limit * match_tick_seconds);
    const int only = argc > 4 ? std::atoi(argv[4]) : 0;
    for (std::size_t k = 0; k < pairings.size(); ++k) {
        if (only > 0 && static_cast<int>(k) + 1 != only)
            continue;
        const Pairing& p = pairings[k];
        Tally tally;
        std::atomic<int> next{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int g = next++; g < games; g = next++)
                    play_one(p, g, tick_limit, tally);
            });
        for (std::thread& w : workers)
            w.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int wins = tally.strong_wins;
        std::printf("%-20s  won %3d  lost %3d  undecided %3d  (%.0f %%)  mean ticks to win %.0f  %.0f ticks/s per thread\n",
                    p.name, wins, tally.weak_wins.load(), tally.undecided.load(), 100.0 * wins / games,
                    wins > 0 ? static_cast<double>(tally.winning_ticks) / wins : 0.0,
                    tally.ticks / seconds / threads);
        std::fflush(stdout);
    }
    return 0;
}
