// Ticks driven by a fake clock: what every client receives, and when.

#include "tests/server/board_messages.h"
#include "tests/support/server_fixture.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace hexmarch::testing {
namespace {

using Ticks = Server_test;

TEST_F(Ticks, EveryConnectedClientGetsTheSameUpdateOncePerTick)
{
    auto first = joined_client(0);
    auto second = joined_client(1);
    Scripted_client joined_only(port());  // holds slot 2 but has no back connection
    ASSERT_TRUE(eventually([&] { return server->inspect([](Board&, const auto& table) { return table[2].in_use; }); }));
    ASSERT_TRUE(server->start_game(fog_off()));
    ASSERT_EQ(first->next_word(), protocol::new_board_word);
    ASSERT_EQ(second->next_word(), protocol::new_board_word);

    int records = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        tick();
        const auto mine = first->next_message();
        const auto theirs = second->next_message();
        ASSERT_TRUE(mine && theirs);
        ASSERT_EQ(mine->word, protocol::update_board_word);
        EXPECT_EQ(theirs->word, protocol::update_board_word);
        EXPECT_EQ(mine->header, std::to_string(mine->cells.size()));
        EXPECT_EQ(mine->cells, theirs->cells);
        expect_server_cells(*server, mine->cells);
        EXPECT_EQ(changed_cells(*server), 0);
        records += static_cast<int>(mine->cells.size());
    }
    // The bases grew: there was something to send.
    EXPECT_GT(records, 0);
    // Nothing beyond one update per tick came before the exit's shut-down.
    server->exit_game();
    EXPECT_EQ(first->next_word(), protocol::shut_down_word);
    EXPECT_EQ(second->next_word(), protocol::shut_down_word);
}

TEST_F(Ticks, ChangesAreClearedWithoutClientsAndALateJoinerGetsTheWholeBoardFirst)
{
    // No client at the start: a board without bases, which the rules leave alone.
    ASSERT_TRUE(server->start_game(fog_off()));
    // A vector on an empty cell: a change the rules leave as it is.
    auto mark_changed = [&](int column, int row) {
        server->inspect([&](Board& board, const auto&) {
            Cell& cell = board.cell(column, row);
            cell.vectors[0] = !cell.vectors[0];
            return cell.changed = true;
        });
    };
    mark_changed(3, 3);
    tick();
    EXPECT_EQ(changed_cells(*server), 0);

    // The board as it stands, so that the late joiner sees the real map;
    // it gets no bases.
    auto late = joined_client(0);
    const auto whole = late->next_message();
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->word, protocol::new_board_word);
    ASSERT_EQ(whole->cells.size(), static_cast<std::size_t>(cell_count));
    expect_server_cells(*server, whole->cells);
    EXPECT_TRUE(bases_by_side(*whole).empty());
    EXPECT_TRUE(late->wait_for_extension("game-clock 0"));
    tick();
    auto update = late->next_message();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->word, protocol::update_board_word);
    EXPECT_EQ(update->header, "0");
    EXPECT_TRUE(update->cells.empty());

    mark_changed(7, 9);
    tick();
    update = late->next_message();
    ASSERT_TRUE(update);
    ASSERT_EQ(update->cells.size(), 1u);
    EXPECT_EQ(update->cells[0].column, 7);
    EXPECT_EQ(update->cells[0].row, 9);
}

TEST_F(Ticks, NothingIsSentWhileTheGameIsStopped)
{
    auto client = joined_client(0);
    for (int round = 0; round < 3; ++round)
        tick();
    ASSERT_TRUE(server->start_game({}));
    tick();
    server->stop_game();
    for (int round = 0; round < 3; ++round)
        tick();
    server->exit_game();
    EXPECT_EQ(client->next_word(), protocol::new_board_word);
    EXPECT_EQ(client->next_word(), protocol::update_board_word);
    EXPECT_EQ(client->next_word(), protocol::shut_down_word);
}

TEST_F(Ticks, ClientWhoseBackConnectionWentIsDroppedAndTheOthersGoOn)
{
    auto gone = joined_client(0);
    auto first = joined_client(1);
    auto second = joined_client(2);
    ASSERT_TRUE(view.shows(3));
    ASSERT_TRUE(server->start_game({}));
    for (auto* client : {gone.get(), first.get(), second.get()})
        ASSERT_EQ(client->next_word(), protocol::new_board_word);

    gone->reset_back_connection();
    // Each tick still reaches the others while the server finds out.
    for (int round = 0; round < 3; ++round) {
        tick();
        EXPECT_EQ(first->next_word(), protocol::update_board_word);
        EXPECT_EQ(second->next_word(), protocol::update_board_word);
    }
    ASSERT_TRUE(slot_freed(0));
    EXPECT_TRUE(view.shows(2));
    EXPECT_TRUE(gone->command_closed_by_server());
    tick();
    EXPECT_EQ(first->next_word(), protocol::update_board_word);
    EXPECT_TRUE(boxes.all().empty());
    // The slot is given out again.
    auto next = joined_client(0);
    tick();
    EXPECT_EQ(next->next_word(), protocol::new_board_word);
    EXPECT_EQ(next->next_word(), protocol::update_board_word);
}

TEST_F(Ticks, WithFogAClientBuiltToTheWireLearnsOnlyWhatItsRevealUncovers)
{
    auto first = joined_client(0);
    auto second = joined_client(1);
    ASSERT_TRUE(server->start_game({}));  // explore and hidden vectors on
    Scripted_client* clients[] = {first.get(), second.get()};
    // Per client: what its own cells have uncovered so far, by the reveal
    // rule applied to the records in the order they came.
    std::array<std::array<bool, cell_count>, 2> uncovered{};
    std::array<std::array<bool, cell_count>, 2> revealed{};
    const auto blank = [](const Wire_cell& c) {
        return c.owner == -1 && c.is_base == 0 && c.troops == 0 && c.height == 0 && c.base_size == 0 &&
               c.vectors == std::array<bool, 6>{};
    };
    int own_bases_seen = 0;
    for (int round = 0; round <= 5; ++round) {
        SCOPED_TRACE(round);
        if (round > 0)
            tick();
        for (int side = 0; side < 2; ++side) {
            const auto message = clients[side]->next_message();
            ASSERT_TRUE(message);
            EXPECT_EQ(message->word, round == 0 ? protocol::new_board_word : protocol::update_board_word);
            std::vector<int> late;  // records that were still fogged when they came
            for (const Wire_cell& c : message->cells) {
                const int index = c.row * columns + c.column;
                if (!uncovered[side][index] && !blank(c))
                    late.push_back(index);
                if (round > 0 && c.owner == side && !revealed[side][index]) {
                    revealed[side][index] = true;
                    for (int row = std::max(c.row - 2, 0); row <= std::min(c.row + 2, rows - 1); ++row)
                        for (int column = std::max(c.column - 3, 0); column <= std::min(c.column + 3, columns - 1);
                             ++column)
                            uncovered[side][row * columns + column] = true;
                }
                own_bases_seen += c.owner == side && c.is_base == 1 ? 1 : 0;
            }
            // A true record may come ahead of the one that uncovers it, in
            // the same update, never in one where the cell stays fogged.
            for (int index : late)
                EXPECT_TRUE(uncovered[side][index]) << "side " << side << " cell " << index;
        }
    }
    EXPECT_GE(own_bases_seen, 4);  // two bases each
}

TEST(Update_loop, RunsOnTheClockItIsGivenAcrossTheWrap)
{
    // A clock that moves a whole period at each reading, from just before
    // the wrap: every pass ticks, and the ticks go on after the wrap. It
    // moves only for the ticks the test lets it have: a server ticking
    // without pause floods its client faster than the client reads, and
    // is right to drop it.
    std::atomic<std::uint32_t> clock{4294967295u - 2000};
    std::atomic<int> ticks_allowed{0};
    auto readings = std::make_shared<std::atomic<int>>(0);
    Seeded_random random;
    Recording_view view;
    Error_box_recorder boxes;
    Server server(random, Server_settings{.port = 0, .run_update_loop = true, .clock = [&, readings] {
                                              ++*readings;
                                              // Only the update thread reads it.
                                              if (ticks_allowed.load() <= 0)
                                                  return clock.load();
                                              --ticks_allowed;
                                              return clock.fetch_add(tick_period_ms);
                                          }});
    server.open(view);
    Scripted_client client(server.port());
    ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(counts(server, 1));
    ASSERT_TRUE(server.start_game({}));
    ticks_allowed = 40;
    ASSERT_EQ(client.next_word(), protocol::new_board_word);
    for (int update = 0; update < 20; ++update)
        ASSERT_EQ(client.next_word(), protocol::update_board_word) << update;
    EXPECT_GT(*readings, 20);
    server.close();
    EXPECT_TRUE(boxes.all().empty());
}

}  // namespace
}  // namespace hexmarch::testing
