// The operator's pause: no tick and no update while paused, the game's clock
// stands, orders meanwhile are refused, and every client is told.

#include "tests/server/board_probe.h"
#include "tests/support/server_fixture.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

namespace hexmarch::testing {
namespace {

class Pause_test : public Server_test {};

TEST_F(Pause_test, APausedGameSendsNothingRefusesOrdersAndRunsOnFromWhereItStood)
{
    auto ann = joined_client(0);
    auto bob = joined_client(1);
    EXPECT_FALSE(server->pause_game());  // nothing runs yet
    ASSERT_TRUE(server->start_game({}));
    for (int i = 0; i < 5; ++i)
        tick();
    for (Scripted_client* client : {ann.get(), bob.get()}) {
        ASSERT_TRUE(client->wait_for(protocol::new_board_word));
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(client->next_word(), protocol::update_board_word);
    }

    ASSERT_TRUE(server->pause_game());
    EXPECT_FALSE(server->pause_game());
    EXPECT_TRUE(server->paused());
    EXPECT_TRUE(server->running());
    const Probe_cell cell{30, 8};
    const Point at = give_base(*server, 0, cell);
    for (int i = 0; i < 10; ++i)
        tick();
    ann->send(scuttle(at));
    ASSERT_TRUE(eventually([&] { return server->figures().commands_refused == 1; }));
    EXPECT_EQ(base_size_at(*server, cell), 100);
    for (Scripted_client* client : {ann.get(), bob.get()}) {
        EXPECT_TRUE(client->wait_for_extension("game-paused"));
        EXPECT_FALSE(client->next_message(100ms));
    }

    // Joining a paused game: the clock as it stood (two seconds, not six),
    // the board, then the pause.
    auto late = joined_client(2);
    ASSERT_TRUE(late->wait_for(protocol::new_board_word));
    EXPECT_TRUE(late->wait_for_extension("game-clock 2"));
    EXPECT_EQ(late->next_extension(), "game-paused");

    ASSERT_TRUE(server->resume_game());
    EXPECT_FALSE(server->resume_game());
    ann->send(scuttle(at));
    ASSERT_TRUE(eventually([&] { return base_size_at(*server, cell) == 90; }));
    tick();
    for (Scripted_client* client : {ann.get(), bob.get(), late.get()}) {
        EXPECT_TRUE(client->wait_for_extension("game-resumed"));
        EXPECT_EQ(client->next_word(), protocol::update_board_word);
    }
    // The first tick after the pause advanced by one tick's time.
    auto later = joined_client(3);
    EXPECT_TRUE(later->wait_for_extension("game-clock 2"));
    for (int i = 0; i < 3; ++i)
        tick();
    auto last = joined_client(4);
    EXPECT_TRUE(last->wait_for_extension("game-clock 3"));
}

TEST_F(Pause_test, StopAndStartEndAPause)
{
    auto ann = joined_client(0);
    ASSERT_TRUE(server->start_game({}));
    tick();
    ASSERT_TRUE(server->pause_game());
    server->stop_game();
    EXPECT_FALSE(server->paused());
    EXPECT_FALSE(server->resume_game());
    EXPECT_TRUE(ann->wait_for_extension("game-paused"));
    EXPECT_EQ(ann->next_extension(), "game-stopped");

    ASSERT_TRUE(server->start_game({}));
    ASSERT_TRUE(server->pause_game());
    ASSERT_TRUE(server->start_game({}));
    EXPECT_FALSE(server->paused());
    tick();
    // One board for each start, an update for each tick.
    ASSERT_TRUE(ann->wait_for(protocol::new_board_word));
    ASSERT_EQ(ann->next_word(), protocol::update_board_word);
    ASSERT_EQ(ann->next_word(), protocol::new_board_word);
    ASSERT_EQ(ann->next_word(), protocol::new_board_word);
    EXPECT_EQ(ann->next_word(), protocol::update_board_word);
}

}  // namespace
}  // namespace hexmarch::testing
