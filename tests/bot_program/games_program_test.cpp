// The real console server holding two games, in a network of its own, with
// real computer players in each and a peer that knows nothing of games:
// each game plays at its own start, the peer lands in the first, and a
// computer player with the wrong password is turned away.

#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/scripted_client.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hexmarch::testing {
namespace {

Child_process bot(std::vector<std::string> options)
{
    std::vector<std::string> argv{HEXMARCH_BOT_BIN, "--level", "2"};
    argv.insert(argv.end(), options.begin(), options.end());
    return Child_process(argv);
}

// Reads lines until each of wanted has come, in any order.
bool wait_for_lines(Child_process& program, std::vector<std::string> wanted)
{
    while (!wanted.empty()) {
        const auto line = program.read_line();
        if (!line)
            return false;
        std::erase(wanted, *line);
    }
    return true;
}

TEST(Games_program, TwoGamesPlaySideBySideAndAPeerThatAsksNothingPlaysTheFirst)
{
    if (rerun_in_private_network())
        return;
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--games", "2", "--speed", "4"});
    server.write("password 2 sesame\n");
    ASSERT_TRUE(server.wait_for_line("set password of game 2"));
    auto ann = bot({"--name", "Ann"});
    ASSERT_TRUE(server.wait_for_line("players 1"));
    auto cy = bot({"--name", "Cy", "--game", "2", "--password", "sesame"});
    auto di = bot({"--name", "Di", "--game", "2", "--password", "sesame"});
    auto eve = bot({"--name", "Eve", "--game", "2", "--password", "guess"});
    EXPECT_EQ(eve.wait(), 1);
    EXPECT_NE(eve.error_output().find("Wrong password"), std::string::npos) << eve.error_output();

    // A peer built to know nothing of games: the first game's next side.
    Scripted_client plain(protocol::game_port);
    ASSERT_EQ(plain.join("Plain"), 1);
    ASSERT_TRUE(server.wait_for_line("players 2"));
    // Both of game 2's players in: the console lists each game in turn.
    bool both_in = false;
    for (int round = 0; round < 100 && !both_in; ++round) {
        server.write("games\n");
        const auto first = server.read_line();
        const auto second = server.read_line();
        both_in = first == "game 1 players 2 status Stopped" && second == "game 2 players 2 status Stopped";
    }
    ASSERT_TRUE(both_in);
    server.write("start 2\n");
    ASSERT_TRUE(server.wait_for_line("game 2 status Running"));
    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    // The peer plays: its board, its orders, updates that show its own base.
    ASSERT_TRUE(plain.wait_for(protocol::new_board_word));
    bool own_base = false;
    for (int update = 0; update < 20 && !own_base; ++update) {
        const auto message = plain.wait_for(protocol::update_board_word);
        ASSERT_TRUE(message);
        for (const Wire_cell& cell : message->cells)
            own_base = own_base || (cell.is_base == 1 && cell.owner == 1);
    }
    EXPECT_TRUE(own_base);
    plain.send(protocol::encode_key(protocol::key_fill, 10, 10));
    EXPECT_TRUE(plain.wait_for(protocol::update_board_word));

    server.write("pause 2\nstatus 2\n");
    EXPECT_TRUE(wait_for_lines(server, {"game 2 status Paused"}));
    const auto status = server.read_line();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->starts_with("game 2 status Paused players 2")) << *status;
    server.write("games\n");
    EXPECT_TRUE(wait_for_lines(server, {"game 1 players 2 status Running", "game 2 players 2 status Paused"}));
    server.write("players\n");
    EXPECT_TRUE(wait_for_lines(server, {"listed 4"}));

    server.write("exit\n");
    EXPECT_TRUE(plain.wait_for(protocol::shut_down_word));
    EXPECT_EQ(ann.wait(), 0);
    EXPECT_EQ(cy.wait(), 0);
    EXPECT_EQ(di.wait(), 0);
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(ann.error_output() + cy.error_output() + di.error_output(), "");
}

}  // namespace
}  // namespace hexmarch::testing
