// How many games one server process holds: the real console server with
// GAMES games, six real computer players in each and a spectator per game
// that times the updates it is sent. Prints the server's resident memory
// (with the games open and nobody in them, then with every game running)
// and, over SECONDS of play, the spacing of updates: the p99 over all games
// and the worst game's p99 (ticks slip once it passes 410 ms). Run it in a
// private network namespace, where port 3333 and loopback are its own:
//   unshare -rn sh -c 'ip link set lo up && build/release/bench/bench_games_per_server 32 60'

#include "tests/support/child_process.h"
#include "tests/support/process_memory.h"
#include "tests/support/scripted_client.h"
#include "protocol/encode.h"
#include "protocol/game_list.h"
#include "protocol/words.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;
using namespace std::chrono_literals;

namespace {

double p99_of(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// Asks the console for its games (server_games lines) until the first
// seated list six players.
bool all_seated(Child_process& server, int server_games, int seated)
{
    for (int round = 0; round < 50; ++round) {
        server.write("games\n");
        int full = 0;
        // The first game's "players N" lines come between.
        for (int game = 0; game < server_games;) {
            const auto line = server.read_line(2s);
            if (!line)
                return false;
            if (!line->starts_with("game "))
                continue;
            ++game;
            full += game <= seated && line->find(" players 6 ") != std::string::npos ? 1 : 0;
        }
        if (full == seated)
            return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const int games = argc > 1 ? std::atoi(argv[1]) : 8;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    if (games < 1 || games > 500 || seconds < 1 || seconds > 600) {
        std::fprintf(stderr, "usage: bench_games_per_server GAMES(1-500) SECONDS(1-600)\n");
        return 2;
    }
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--games", std::to_string(games), "--most-games",
                          std::to_string(games), "--time-limit", "0"});
    server.write("status\n");
    if (!server.read_line()) {
        std::fprintf(stderr, "the server did not answer\n");
        return 1;
    }
    const long empty_kb = resident_kb(server.pid());
    // A game's six at a time: newcomers wait in the first game's places
    // until they ask for theirs, and those are few.
    std::vector<std::unique_ptr<Child_process>> bots;
    for (int game = 1; game <= games; ++game) {
        for (int seat = 0; seat < 6; ++seat)
            bots.push_back(std::make_unique<Child_process>(std::vector<std::string>{
                HEXMARCH_BOT_BIN, "--level", "2", "--game", std::to_string(game), "--name",
                "B" + std::to_string(game) + "_" + std::to_string(seat)}));
        if (!all_seated(server, games, game)) {
            std::fprintf(stderr, "game %d did not fill\n", game);
            for (auto& bot : bots)
                if (const std::string said = bot->error_output(); !said.empty())
                    std::fprintf(stderr, "a computer player: %s\n", said.c_str());
            return 1;
        }
    }
    std::vector<std::unique_ptr<Scripted_client>> watchers;
    for (int game = 1; game <= games; ++game) {
        watchers.push_back(std::make_unique<Scripted_client>(protocol::game_port));
        watchers.back()->send(protocol::encode_join_game(game) + protocol::encode_watch());
        if (watchers.back()->join("timer") != protocol::watcher_side) {
            std::fprintf(stderr, "game %d took no spectator\n", game);
            return 1;
        }
    }
    for (int game = 1; game <= games; ++game)
        server.write("start " + std::to_string(game) + "\n");
    std::this_thread::sleep_for(2s);
    // Spacing of the updates each spectator is sent while the games play.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::vector<double>> spacing(static_cast<std::size_t>(games));
    std::vector<std::thread> timers;
    for (int game = 0; game < games; ++game)
        timers.emplace_back([&, game] {
            std::chrono::steady_clock::time_point last{};
            while (std::chrono::steady_clock::now() < until) {
                const auto message = watchers[static_cast<std::size_t>(game)]->next_message(100ms);
                if (!message || message->word != protocol::update_board_word)
                    continue;
                if (last != std::chrono::steady_clock::time_point{})
                    spacing[static_cast<std::size_t>(game)].push_back(
                        std::chrono::duration<double, std::milli>(message->arrival - last).count());
                last = message->arrival;
            }
        });
    for (std::thread& timer : timers)
        timer.join();
    const long running_kb = resident_kb(server.pid());
    std::vector<double> every;
    double worst = 0;
    for (const auto& game : spacing) {
        every.insert(every.end(), game.begin(), game.end());
        worst = std::max(worst, p99_of(game));
    }
    std::printf("games %d, players %d, seconds %d\n", games, games * 6, seconds);
    std::printf("server resident: %.1f MB with the games empty, %.1f MB running (%.2f MB a game)\n",
                empty_kb / 1024.0, running_kb / 1024.0, running_kb / 1024.0 / games);
    std::printf("update spacing: %zu updates, p99 %.1f ms over all games, worst game's p99 %.1f ms\n", every.size(),
                p99_of(every), worst);
    server.write("exit\n");
    server.wait(30s);
    for (auto& bot : bots)
        bot->wait(10s);
    return 0;
}
