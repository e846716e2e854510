// Spectators: they watch beside six players, are no players, see the whole
// board whatever the fog, give no orders, and come only up to the limit.

#include "tests/server/board_messages.h"
#include "tests/server/board_probe.h"
#include "tests/support/server_fixture.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

namespace hexmarch::testing {
namespace {

class Spectators_test : public Server_test {
protected:
    void limit_spectators(int limit)
    {
        server = std::make_unique<Server>(random, Server_settings{.port = 0, .run_update_loop = false,
                                                                   .spectator_limit = limit});
        server->open(view);
    }

    // "watch", then "connect": the answer's side, or -1.
    static int watch(Scripted_client& client, const std::string& name = "eve")
    {
        client.send(protocol::encode_watch());
        return client.join(name);
    }
};

TEST_F(Spectators_test, ASpectatorWatchesBesideSixPlayersSeesEverythingAndGivesNoOrders)
{
    std::vector<std::unique_ptr<Scripted_client>> players;
    for (int slot = 0; slot < slot_count; ++slot)
        players.push_back(joined_client(slot));
    Scripted_client eve(port());
    ASSERT_EQ(watch(eve), protocol::watcher_side);
    ASSERT_TRUE(eventually([&] { return server->spectator_count() == 1; }));
    EXPECT_EQ(server->player_count(), 6);
    // A seventh that does not ask to watch finds the game full, as ever.
    Scripted_client late(port());
    EXPECT_EQ(late.join(), -1);

    // The spectator learns who plays; nobody hears of it.
    for (int i = 0; i < slot_count; ++i)
        EXPECT_EQ(eve.next_extension(), "player " + std::to_string(i) + " tester");
    EXPECT_TRUE(players[0]->wait_for_extension("player 5 tester"));
    EXPECT_FALSE(players[0]->next_extension(100ms));

    // Fog for the players; the whole board for the spectator.
    ASSERT_TRUE(server->start_game({}));
    const auto board = eve.next_message();
    ASSERT_TRUE(board);
    ASSERT_EQ(board->word, protocol::new_board_word);
    EXPECT_EQ(board->header, "0 0");
    ASSERT_EQ(board->cells.size(), static_cast<std::size_t>(cell_count));
    expect_server_cells(*server, board->cells);
    EXPECT_EQ(bases_by_side(*board).size(), 6u);
    EXPECT_EQ(players[0]->next_message()->header, "1 1");
    tick();
    EXPECT_EQ(eve.next_word(), protocol::update_board_word);

    const Probe_cell cell{30, 8};
    const Point at = give_base(*server, 0, cell);
    eve.send(scuttle(at));
    eve.send(protocol::encode_mouse(protocol::button_right, at.x + 6, at.y));
    ASSERT_TRUE(eventually([&] { return server->figures().commands_refused == 2; }));
    EXPECT_EQ(base_size_at(*server, cell), 100);
    EXPECT_EQ(vectors_at(*server, cell), (std::array<bool, 6>{}));

    // It leaves without a word to the players.
    eve.send(protocol::encode_disconnect());
    ASSERT_TRUE(eventually([&] { return server->spectator_count() == 0; }));
    EXPECT_FALSE(players[0]->next_extension(100ms));
    EXPECT_EQ(server->player_count(), 6);
}

TEST_F(Spectators_test, NoMoreThanTheLimitWatchAndAWatcherLeavesItsSlotToAPlayer)
{
    limit_spectators(2);
    // While slots are free a watcher is still no player.
    Scripted_client first(port());
    ASSERT_EQ(watch(first), protocol::watcher_side);
    auto ann = joined_client(0);
    Scripted_client second(port());
    ASSERT_EQ(watch(second), protocol::watcher_side);
    ASSERT_TRUE(eventually([&] { return server->spectator_count() == 2; }));
    Scripted_client third(port());
    EXPECT_EQ(watch(third), -1);
    EXPECT_EQ(server->spectator_count(), 2);
    EXPECT_EQ(server->player_count(), 1);

    // A place that frees is taken again.
    first.send(protocol::encode_disconnect());
    ASSERT_TRUE(eventually([&] { return server->spectator_count() == 1; }));
    Scripted_client fourth(port());
    EXPECT_EQ(watch(fourth), protocol::watcher_side);

    // None at all; players join as ever.
    limit_spectators(0);
    Scripted_client none(port());
    EXPECT_EQ(watch(none), -1);
    const auto bob = joined_client(0);
    EXPECT_EQ(server->player_count(), 1);
}

}  // namespace
}  // namespace hexmarch::testing
