// The real console server and two real computer players, in a network of
// their own, playing a game on a fast clock until one of them wins; a
// watcher who joins during the game is told what happens.

#include "tests/support/scripted_client.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/raw_peer.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hexmarch::testing {
namespace {

Child_process bot(const char* level, const char* name)
{
    return Child_process({HEXMARCH_BOT_BIN, "--level", level, "--name", name});
}

TEST(Bot_game, TwoComputerPlayersPlayUntilOneWinsAndTheGameStops)
{
    if (rerun_in_private_network())
        return;
    // Five minutes of game time at most: half a minute at this speed, so
    // that a machine busy with other tests still ends it well within the
    // wait for the console's next line.
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--speed", "10", "--time-limit", "5"});
    // It reads commands once it listens.
    server.write("status\n");
    ASSERT_TRUE(server.read_line());
    auto alice = bot("3", "Alice");
    ASSERT_TRUE(server.wait_for_line("players 1"));
    auto bob = bot("2", "Bob");
    ASSERT_TRUE(server.wait_for_line("players 2"));
    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));

    // A late joiner: the whole board first, no bases, and the names.
    Scripted_client watcher(protocol::game_port);
    ASSERT_EQ(watcher.join("watcher"), 2);
    const auto board = watcher.next_message();
    ASSERT_TRUE(board);
    ASSERT_EQ(board->word, protocol::new_board_word);
    for (const Wire_cell& cell : board->cells)
        EXPECT_FALSE(cell.is_base == 1 && cell.owner == 2);
    EXPECT_TRUE(watcher.wait_for_extension("player 0 Alice"));
    EXPECT_TRUE(watcher.wait_for_extension("player 1 Bob"));
    EXPECT_TRUE(watcher.wait_for_extension("player 2 watcher"));

    // The console: the loser is out, then the winner; or, when the time
    // limit comes first, the side holding the most cells wins. Then the game
    // stops.
    std::vector<std::string> ends;
    while (ends.empty() || !ends.back().starts_with("winner ")) {
        const auto line = server.read_line(std::chrono::seconds(100));
        ASSERT_TRUE(line) << "no winner in time";
        if (line->starts_with("out ") || line->starts_with("winner ") || *line == "time-up")
            ends.push_back(*line);
    }
    const int winner = ends.back().back() - '0';
    ASSERT_TRUE(winner == 0 || winner == 1) << ends.back();
    const bool time_up = ends.front() == "time-up";
    const std::vector<std::string> expected =
        time_up ? std::vector<std::string>{"time-up", "winner " + std::to_string(winner)}
                : std::vector<std::string>{"out " + std::to_string(1 - winner), "winner " + std::to_string(winner)};
    EXPECT_EQ(ends, expected);
    EXPECT_TRUE(server.wait_for_line("status Stopped"));
    EXPECT_TRUE(watcher.wait_for_extension(time_up ? std::string("time-up") : "side-out " + std::to_string(1 - winner)));
    EXPECT_TRUE(watcher.wait_for_extension("game-over " + std::to_string(winner)));

    // Stopped: nothing more goes out until the exit's shut-down, which ends
    // both players.
    server.write("exit\n");
    EXPECT_TRUE(watcher.wait_for(protocol::shut_down_word));
    EXPECT_EQ(alice.wait(), 0);
    EXPECT_EQ(bob.wait(), 0);
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(alice.error_output() + bob.error_output() + server.error_output(), "");
}

TEST(Bot_game, ABracketedAddressIsAHostAndAnEmptyOneAUsageError)
{
    if (rerun_in_private_network())
        return;
    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    connect_when_listening(protocol::game_port).close();
    Child_process six({HEXMARCH_BOT_BIN, "--name", "Six", "[::1]"});
    EXPECT_TRUE(server.wait_for_line("players 1")) << six.error_output();
    for (const char* host : {"", "[::1"}) {
        Child_process wrong({HEXMARCH_BOT_BIN, host});
        EXPECT_EQ(wrong.wait(), 2) << host;
        EXPECT_NE(wrong.error_output().find("hexmarch-bot: "), std::string::npos) << host;
    }
    server.write("exit\n");
    EXPECT_EQ(six.wait(), 0);
    EXPECT_EQ(server.wait(), 0);
}

TEST(Bot_game, WithoutAServerOrASideFreeThePlayerSaysSoAndFails)
{
    if (rerun_in_private_network())
        return;
    auto alone = bot("1", "Alone");
    EXPECT_EQ(alone.wait(), 1);
    EXPECT_NE(alone.error_output().find("localhost"), std::string::npos) << alone.error_output();

    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    std::vector<std::unique_ptr<Scripted_client>> six;
    for (int side = 0; side < 6; ++side) {
        six.push_back(std::make_unique<Scripted_client>(protocol::game_port));
        ASSERT_EQ(six.back()->join(), side);
    }
    auto seventh = bot("2", "Late");
    EXPECT_EQ(seventh.wait(), 1);
    EXPECT_NE(seventh.error_output().find("no side free"), std::string::npos) << seventh.error_output();
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
}  // namespace hexmarch::testing
