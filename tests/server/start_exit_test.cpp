// Start, Stop and Exit of a game and what the clients receive.

#include "tests/server/board_messages.h"
#include "tests/support/server_fixture.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hexmarch::testing {
namespace {

using Start_and_exit = Server_test;

TEST_F(Start_and_exit, StartSendsTheWholeBoardWithBasesOfTheConnectedSides)
{
    auto first = joined_client(0);
    auto leaving = joined_client(1);
    auto third = joined_client(2);
    leaving->send(protocol::encode_disconnect());
    ASSERT_TRUE(slot_freed(1));
    // Slot 1 is free; slot 3 is held by a client that has not said "connect".
    Scripted_client unannounced(port());
    ASSERT_TRUE(eventually([&] { return server->inspect([](Board&, const auto& table) { return table[1].in_use; }); }));
    Scripted_client fourth(port());
    ASSERT_TRUE(eventually([&] { return server->inspect([](Board&, const auto& table) { return table[3].in_use; }); }));
    ASSERT_EQ(fourth.join(), 3);
    ASSERT_TRUE(counts(*server, 3));

    Game_options options;
    options.explore = false;
    options.bases = 3;
    ASSERT_TRUE(server->start_game(options));
    EXPECT_TRUE(server->running());
    const auto board = first->next_message();
    ASSERT_TRUE(board);
    ASSERT_EQ(board->word, protocol::new_board_word);
    EXPECT_EQ(board->header, "0 1");  // explore off, hide enemy vectors on
    ASSERT_EQ(board->cells.size(), static_cast<std::size_t>(cell_count));
    for (int index = 0; index < cell_count; ++index) {
        EXPECT_EQ(board->cells[index].column, index % columns);
        EXPECT_EQ(board->cells[index].row, index / columns);
    }
    expect_server_cells(*server, board->cells);
    // Side 3 is present too; the connection that never said "connect" takes
    // no part.
    EXPECT_EQ(bases_by_side(*board), (std::map<int, int>{{0, 3}, {2, 3}, {3, 3}}));
    for (Scripted_client* other : {third.get(), &fourth}) {
        const auto same = other->next_message();
        ASSERT_TRUE(same);
        EXPECT_EQ(same->word, protocol::new_board_word);
        EXPECT_EQ(same->cells, board->cells);
    }
}

TEST_F(Start_and_exit, StopThenStartBuildsAWholeNewGame)
{
    auto client = joined_client(0);
    ASSERT_TRUE(server->start_game(fog_off()));
    const auto first = client->next_message();
    tick();
    server->stop_game();
    EXPECT_FALSE(server->running());
    ASSERT_TRUE(server->start_game(fog_off()));
    ASSERT_EQ(client->next_word(), protocol::update_board_word);
    const auto second = client->next_message();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(second->word, protocol::new_board_word);
    EXPECT_NE(heights_of(*first), heights_of(*second));
    EXPECT_EQ(bases_by_side(*second), (std::map<int, int>{{0, 2}}));
    // Fresh bases: nothing grown from the first game.
    for (const Wire_cell& cell : second->cells) {
        if (cell.is_base == 1) {
            EXPECT_EQ(cell.troops, 0);
        }
    }
}

TEST_F(Start_and_exit, ExitSendsEveryConnectedClientOneShutDown)
{
    auto first = joined_client(0);
    auto second = joined_client(1);
    ASSERT_TRUE(server->start_game({}));
    server->exit_game();
    EXPECT_FALSE(server->running());
    server->close();
    for (Scripted_client* client : {first.get(), second.get()}) {
        EXPECT_EQ(client->next_word(), protocol::new_board_word);
        EXPECT_EQ(client->next_word(), protocol::shut_down_word);
        EXPECT_EQ(client->next_word(), closed_word);
    }
}

// Exit while boards and updates still wait in the queues: a client that
// reads late gets them all in their order and "shut-down" last, and one
// that never reads holds Exit for the write limit at most.
TEST(Exit_with_queued_messages, ShutDownComesLastAndAClientThatNeverReadsHoldsExitForTheLimitAtMost)
{
    constexpr auto write_limit = std::chrono::milliseconds(1500);
    Seeded_random random;
    Recording_view view;
    Error_box_recorder boxes;
    Server server(random, Server_settings{.port = 0,
                                          .run_update_loop = false,
                                          .write_timeout_ms = static_cast<int>(write_limit.count())});
    server.open(view);
    Scripted_client late(server.port());
    Scripted_client never(server.port());
    ASSERT_EQ(late.join("late", false), 0);
    ASSERT_EQ(never.join_without_reading(), 1);
    ASSERT_TRUE(counts(server, 2));
    // More than the system's buffers hold, less than the queue's bound.
    ASSERT_TRUE(server.start_game({}));
    server.update_pass(0);
    server.update_pass(tick_period_ms);
    server.stop_game();
    ASSERT_TRUE(server.start_game({}));

    ASSERT_FALSE(server.inspect([](Board&, const auto& table) { return table[1].back_connection->dropped(); }));

    const auto began = std::chrono::steady_clock::now();
    std::thread reader([&] {
        std::this_thread::sleep_for(200ms);
        late.start_reading();
    });
    server.exit_game();
    const auto took = std::chrono::steady_clock::now() - began;
    reader.join();
    EXPECT_GE(took, 200ms) << "Exit did not wait for the queues";
    EXPECT_LT(took, write_limit + 500ms);

    std::vector<std::string> words;
    while (words.size() < 6 && (words.empty() || words.back() != protocol::shut_down_word))
        words.push_back(late.next_word());
    std::vector<std::string> expected;
    for (const std::string_view word :
         {protocol::new_board_word, protocol::update_board_word, protocol::new_board_word, protocol::shut_down_word})
        expected.emplace_back(word);
    EXPECT_EQ(words, expected);
    server.close();
    EXPECT_TRUE(boxes.all().empty());
}

TEST_F(Start_and_exit, StartWhoseBaseCannotBePlacedChangesNothing)
{
    auto client = joined_client(0);
    const auto before = server_heights(*server);
    random.use(all_water);
    EXPECT_FALSE(server->start_game({}));
    EXPECT_TRUE(boxes.saw("Could not position base"));
    EXPECT_FALSE(server->running());
    // Not the half-built board: the one there was.
    EXPECT_EQ(server_heights(*server), before);
    tick();

    // The server goes on: clients join, and the next start works.
    auto second = joined_client(1);
    random.use(seeded);
    ASSERT_TRUE(server->start_game({}));
    // The failed start sent nothing.
    EXPECT_EQ(client->next_word(), protocol::new_board_word);
    EXPECT_EQ(second->next_word(), protocol::new_board_word);
}

TEST_F(Start_and_exit, ClientWhoseBackConnectionWentIsDroppedAtStart)
{
    auto gone = joined_client(0);
    auto staying = joined_client(1);
    ASSERT_TRUE(view.shows(2));
    gone->reset_back_connection();
    ASSERT_TRUE(server->start_game({}));
    EXPECT_TRUE(server->running());
    EXPECT_EQ(staying->next_word(), protocol::new_board_word);
    ASSERT_TRUE(slot_freed(0));
    EXPECT_TRUE(view.shows(1));
    EXPECT_TRUE(gone->command_closed_by_server());
    tick();
    EXPECT_EQ(staying->next_word(), protocol::update_board_word);
    EXPECT_TRUE(boxes.all().empty());
}

TEST(Stalled_client, IsDroppedOnceAWriteWaitsTooLongAndTheOthersGoOn)
{
    Seeded_random random;
    Recording_view view;
    Error_box_recorder boxes;
    Server server(random, Server_settings{.port = 0, .run_update_loop = false, .write_timeout_ms = 200});
    server.open(view);
    Scripted_client stalled(server.port());
    ASSERT_EQ(stalled.join_without_reading(), 0);
    Scripted_client reading(server.port());
    ASSERT_EQ(reading.join(), 1);
    ASSERT_TRUE(view.shows(2));
    // Whole boards, each as soon as the reading client has the last one,
    // until the stalled client's buffers and queue are full or a write
    // gives up; every start returns, and the reading client gets each.
    int starts = 0;
    while (server.inspect([](Board&, const auto& table) { return table[0].back_connection != nullptr; }) &&
           starts < 50) {
        ASSERT_TRUE(server.start_game({}));
        server.stop_game();
        ++starts;
        ASSERT_EQ(reading.next_word(), protocol::new_board_word) << starts;
    }
    ASSERT_LT(starts, 50);
    EXPECT_TRUE(stalled.command_closed_by_server());
    EXPECT_TRUE(view.shows(1));
    EXPECT_TRUE(boxes.all().empty());
}

}  // namespace
}  // namespace hexmarch::testing
