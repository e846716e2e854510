// Win rates of the computer players' levels against each other, on the
// model with the match harness, each game ending at the time limit at the
// latest (the side with the most cells wins there): Easy against a side that
// gives no orders; each level against the one below; and a person's pace
// (one press a second, 1.5 s to react) with the Easy brain against
// Beginner. The sides swap slots from game to game.
// Usage: bench_match_rates [games] [minutes] [threads] [pairing 1..n, 0 for all]

#include "tests/support/match.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

constexpr int passive = -1;

struct Player_kind {
    int level;  // passive for a side that gives no orders
    bool human_pace = false;
};

struct Pairing {
    const char* name;
    Player_kind strong;  // the side expected to win
    Player_kind weak;
};

struct Tally {
    std::atomic<int> strong_wins{0};
    std::atomic<int> weak_wins{0};
    std::atomic<int> undecided{0};
    std::atomic<int> at_time_limit{0};
    std::atomic<long> ticks{0};
    std::atomic<long> winning_ticks{0};
};

void seat(Match& match, int side, const Player_kind& kind, unsigned seed)
{
    if (kind.level == passive)
        return;
    match.set_brain(side, kind.level, seed, kind.human_pace ? std::optional<Human_pace>(Human_pace{}) : std::nullopt);
}

void play_one(const Pairing& p, int game, double minutes, Tally& tally)
{
    Match_rules rules;
    rules.time_limit_seconds = minutes * 60;
    const int strong_side = game % 2;
    const int weak_side = 1 - strong_side;
    Match match(rules, 1000u + static_cast<unsigned>(game));
    seat(match, strong_side, p.strong, 7u * game + 1);
    seat(match, weak_side, p.weak, 7u * game + 2);
    const Match_result r = match.play();
    tally.ticks += r.ticks;
    if (r.time_up)
        ++tally.at_time_limit;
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
    const double minutes = argc > 2 ? std::atof(argv[2]) : default_time_limit_seconds / 60;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
    const int only = argc > 4 ? std::atoi(argv[4]) : 0;
    const std::vector<Pairing> pairings{
        {"Easy vs passive", {1}, {passive}},
        {"Easy vs Beginner", {1}, {0}},
        {"Normal vs Easy", {2}, {1}},
        {"Hard vs Normal", {3}, {2}},
        {"paced Easy vs Beginner", {1, true}, {0}},
        {"paced Normal vs Beginner", {2, true}, {0}},
        {"Easy vs paced Easy", {1}, {1, true}},
    };
    std::printf("%d games per pairing, two sides, 2 grouped bases each, explore, hidden enemy vectors, attrition; "
                "time limit %.0f min of game time; paced: one press a second, 1.5 s to react\n",
                games, minutes);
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
                    play_one(p, g, minutes, tally);
            });
        for (std::thread& w : workers)
            w.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int wins = tally.strong_wins;
        std::printf("%-26s won %3d  lost %3d  undecided %3d  (%.0f %%)  at the time limit %3d  "
                    "mean minutes to win %.1f  %.0f ticks/s per thread\n",
                    p.name, wins, tally.weak_wins.load(), tally.undecided.load(), 100.0 * wins / games,
                    tally.at_time_limit.load(),
                    wins > 0 ? static_cast<double>(tally.winning_ticks) / wins * match_tick_seconds / 60 : 0.0,
                    tally.ticks / seconds / threads);
        std::fflush(stdout);
    }
    return 0;
}
