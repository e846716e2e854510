// What the server tells its clients beside the board: the players and their
// names, a side that is out, the winner (which stops the game), a stop, and
// the state of a begun game to a client that joins it.

#include "tests/server/board_messages.h"
#include "tests/support/server_fixture.h"
#include "protocol/encode.h"
#include "protocol/words.h"
#include "game/game_end.h"

#include <gtest/gtest.h>

namespace hexmarch::testing {
namespace {

class Game_end_test : public Server_test {
protected:
    std::unique_ptr<Scripted_client> named_client(int expected_slot, const std::string& name)
    {
        auto client = std::make_unique<Scripted_client>(port());
        EXPECT_EQ(client->join(name), expected_slot);
        EXPECT_TRUE(eventually([&] {
            return server->inspect([&](Board&, const auto& table) { return table[expected_slot].counted; });
        }));
        return client;
    }

    // Takes everything the side holds away, as a lost battle would.
    void wipe_out(int side)
    {
        server->inspect([&](Board& board, const auto&) {
            for (Cell& cell : board.cells)
                if (cell.owner == side) {
                    cell.troops = 0;
                    cell.is_base = 0;
                    cell.base_size = 0;
                }
        });
    }
};

TEST_F(Game_end_test, EveryClientLearnsThePlayersTheirNamesAndWhoLeaves)
{
    auto ann = named_client(0, "Ann");
    auto bob = named_client(1, "Bob");
    // A name that a plain reader would take for a board is not passed on.
    auto odd = named_client(2, "new-board");
    const std::vector<std::string> everyone{"player 0 Ann", "player 1 Bob", "player 2 0"};
    for (Scripted_client* client : {ann.get(), bob.get(), odd.get()}) {
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < everyone.size(); ++i) {
            const auto line = client->next_extension();
            ASSERT_TRUE(line);
            seen.push_back(*line);
        }
        EXPECT_EQ(seen, everyone);
    }
    bob->send(protocol::encode_disconnect());
    ASSERT_TRUE(slot_freed(1));
    EXPECT_EQ(ann->next_extension(), "side-free 1");
    EXPECT_EQ(odd->next_extension(), "side-free 1");
    // The plain messages are untouched: nothing came but Bob's shut-down.
    EXPECT_EQ(bob->next_word(), protocol::shut_down_word);
    EXPECT_FALSE(ann->next_message(100ms));
}

TEST_F(Game_end_test, ASideOutAndTheWinnerAreToldAndTheWinStopsTheGame)
{
    auto ann = named_client(0, "Ann");
    auto bob = named_client(1, "Bob");
    ASSERT_TRUE(server->start_game({}));
    tick();
    tick();
    EXPECT_TRUE(view.end_lines().empty());

    wipe_out(1);
    tick();
    EXPECT_FALSE(server->running());
    EXPECT_EQ(view.end_lines(), (std::vector<std::string>{"out 1", "winner 0 Ann"}));
    for (Scripted_client* client : {ann.get(), bob.get()}) {
        // The update that shows the loss comes first.
        ASSERT_TRUE(client->wait_for(protocol::new_board_word));
        ASSERT_EQ(client->next_word(), protocol::update_board_word);
        ASSERT_EQ(client->next_word(), protocol::update_board_word);
        ASSERT_EQ(client->next_word(), protocol::update_board_word);
        EXPECT_TRUE(client->wait_for_extension("side-out 1"));
        EXPECT_EQ(client->next_extension(), "game-over 0");
    }
    // Stopped as Stop stops it: the clock sends nothing more.
    tick();
    EXPECT_FALSE(ann->next_message(100ms));

    // Start begins a new game in which both play again; Stop is told too.
    ASSERT_TRUE(server->start_game({}));
    tick();
    EXPECT_EQ(view.end_lines().size(), 2u);
    server->stop_game();
    EXPECT_EQ(ann->next_extension(), "game-stopped");
    EXPECT_EQ(bob->next_extension(), "game-stopped");
}

TEST_F(Game_end_test, AtTheTimeLimitTheSideHoldingTheMostCellsWinsAndEveryClientIsTold)
{
    auto ann = named_client(0, "Ann");
    auto bob = named_client(1, "Bob");
    Game_options options;
    options.time_limit_minutes = 1;
    ASSERT_TRUE(server->start_game(options));
    const int limit_ticks = 60 * 1000 / static_cast<int>(tick_period_ms);
    for (int i = 0; i < limit_ticks - 1; ++i)
        tick();
    ASSERT_TRUE(server->running());
    // Bob, the second side, takes ten more cells than Ann holds.
    server->inspect([&](Board& board, const auto&) {
        int ann_cells = 0;
        for (const Cell& cell : board.cells)
            ann_cells += holds(0, cell.owner, cell.troops, cell.is_base) ? 1 : 0;
        int given = 0;
        for (Cell& cell : board.cells)
            if (cell.owner < 0 && cell.height >= 0 && given < ann_cells + 10) {
                cell.owner = 1;
                cell.troops = 5;
                ++given;
            }
    });
    EXPECT_TRUE(view.end_lines().empty());
    tick();
    EXPECT_FALSE(server->running());
    EXPECT_EQ(view.end_lines(), (std::vector<std::string>{"winner 1 Bob at the time limit"}));
    for (Scripted_client* client : {ann.get(), bob.get()}) {
        EXPECT_TRUE(client->wait_for_extension("time-up"));
        EXPECT_EQ(client->next_extension(), "game-over 1");
    }
    // The game has stopped: once the updates so far are read, the clock sends no more.
    while (ann->next_message(100ms)) {
    }
    tick();
    EXPECT_FALSE(ann->next_message(100ms));

    // Who joins now learns it as well.
    auto late = named_client(2, "Cid");
    EXPECT_TRUE(late->wait_for_extension("time-up"));
    EXPECT_EQ(late->next_extension(), "game-over 1");
}

TEST_F(Game_end_test, ALateJoinerGetsTheClockTheBoardAndHowTheGameStands)
{
    auto ann = named_client(0, "Ann");
    auto bob = named_client(1, "Bob");
    auto cid = named_client(2, "Cid");
    Game_options options;
    options.explore = false;
    ASSERT_TRUE(server->start_game(options));
    for (int i = 0; i < 5; ++i)
        tick();
    wipe_out(2);
    tick();
    ASSERT_TRUE(server->running());
    cid->send(protocol::encode_disconnect());
    ASSERT_TRUE(slot_freed(2));

    auto late = named_client(2, "Dee");
    // Its first message is the whole board as it is now, without bases of
    // its own.
    const auto first = late->next_message();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->word, protocol::new_board_word);
    EXPECT_EQ(first->header, "0 1");
    ASSERT_EQ(first->cells.size(), static_cast<std::size_t>(cell_count));
    expect_server_cells(*server, first->cells);
    const auto bases = bases_by_side(*first);
    EXPECT_EQ(bases.count(2), 0u);
    EXPECT_EQ(bases.count(0) + bases.count(1), 2u);
    const std::vector<std::string> expected{"player 0 Ann", "player 1 Bob", "player 2 Dee", "game-clock 2",
                                            "side-out 2"};
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (const auto line = late->next_extension())
            seen.push_back(*line);
    EXPECT_EQ(seen, expected);
    tick();
    EXPECT_EQ(late->next_word(), protocol::update_board_word);
}

}  // namespace
}  // namespace hexmarch::testing
