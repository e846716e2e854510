// Two clients on the real server play each other: both get the new board,
// and each one's order shows on the other's board.

#include "client/client.h"
#include "client/game_status.h"
#include "game/cell_record.h"
#include "protocol/compact_cell.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"
#include "tests/support/scripted_client.h"
#include "tests/support/scripted_server.h"
#include "tests/support/child_process.h"
#include "tests/support/listening_ports.h"
#include "tests/support/private_network.h"
#include "tests/support/raw_peer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;
using namespace std::chrono_literals;

namespace {

struct Player {
    Player()
    {
        client.window = &window;
        client.board_window = &drawn;
    }
    ~Player() { client.end_server_link(); }

    // Joins the server on this machine, as the window thread would.
    void join()
    {
        client.start_server_link();
        ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
        client.send_connect();
        ASSERT_TRUE(eventually([&] { return client.side_known(); }));
    }

    // A copy of one cell as the link last stored it.
    Cell cell(int index) const
    {
        std::lock_guard guard(client.board.cells_lock);
        return client.board.cells[index];
    }

    std::optional<Cell> own_base() const
    {
        std::lock_guard guard(client.board.cells_lock);
        for (const Cell& c : client.board.cells)
            if (c.is_base == 1 && c.owner == client.board.own_side)
                return c;
        return std::nullopt;
    }

    Recording_client_window window;
    Client client;
    Recording_board_window drawn{client.board};
};

TEST(Two_players, BothGetTheNewBoardAndEachOrderShowsOnTheOthersBoard)
{
    if (rerun_in_private_network())
        return;
    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    server.write("explore off\n");
    connect_when_listening(game_port).close();

    Player first;
    first.join();
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();
    Player second;
    second.join();
    ASSERT_TRUE(server.wait_for_line("players 2")) << server.error_output();
    EXPECT_NE(first.client.board.own_side, second.client.board.own_side);

    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    ASSERT_TRUE(eventually([&] { return first.window.repaint_posts() == 1 && second.window.repaint_posts() == 1; }));
    // Updates follow, each drawn at once.
    ASSERT_TRUE(eventually([&] { return first.drawn.count() > 0 && second.drawn.count() > 0; }));

    const std::optional<Cell> first_base = first.own_base();
    const std::optional<Cell> second_base = second.own_base();
    ASSERT_TRUE(first_base && second_base);
    // The same board for both: each sees the other's base where it is.
    EXPECT_EQ(second.cell(first_base->index()).owner, first.client.board.own_side);
    EXPECT_EQ(first.cell(second_base->index()).owner, second.client.board.own_side);

    // A right click right of the first player's base centre: toward the
    // lower right (direction 0).
    const Point centre = first_base->centre();
    first.client.send_mouse(2, centre.x + 8, centre.y);
    EXPECT_TRUE(eventually([&] { return second.cell(first_base->index()).vectors[0]; }));

    // A left click above the second player's base centre: direction 4.
    const Point other = second_base->centre();
    second.client.send_mouse(0, other.x, other.y - 8);
    EXPECT_TRUE(eventually([&] { return first.cell(second_base->index()).vectors[4]; }));
    // Our server grants one connection and the compact form: neither client ever listened.
    EXPECT_TRUE(first.client.on_one_connection() && second.client.on_one_connection());
    EXPECT_TRUE(first.client.on_compact_boards() && second.client.on_compact_boards());
    EXPECT_EQ(listening_ports(), std::vector<std::int32_t>{game_port});

    server.write("exit\n");
    EXPECT_TRUE(eventually([&] { return first.client.server_link_ended() && second.client.server_link_ended(); }));
    EXPECT_FALSE(first.client.disconnect_due());
    EXPECT_FALSE(second.client.disconnect_due());
    EXPECT_EQ(server.wait(), 0);
}

TEST(Two_players, OurCompactClientHoldsWhatAClientOfTheFirstFormHolds)
{
    if (rerun_in_private_network())
        return;
    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    server.write("explore off\nhide-enemy-vectors off\n");
    connect_when_listening(game_port).close();

    Player ours;
    ours.join();
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();
    Scripted_client first_form(game_port);  // asks for nothing, takes the back connection
    ASSERT_GE(first_form.join(), 0);
    ASSERT_TRUE(server.wait_for_line("players 2")) << server.error_output();

    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    std::array<Wire_cell, cell_count> held{};
    const auto take = [&](const Back_message& message) {
        for (const Wire_cell& c : message.cells)
            held[c.row * columns + c.column] = c;
    };
    const auto board = first_form.wait_for(protocol::new_board_word);
    ASSERT_TRUE(board);
    take(*board);
    // Orders from our client, so that vectors and flows change too.
    ASSERT_TRUE(eventually([&] { return ours.own_base().has_value(); }));
    const Point centre = ours.own_base()->centre();
    ours.client.send_mouse(2, centre.x + 8, centre.y);
    int updates = 0;
    while (updates < 12) {
        const auto update = first_form.next_message();
        ASSERT_TRUE(update);
        if (update->word == protocol::update_board_word) {
            take(*update);
            ++updates;
        }
    }
    server.write("stop\n");
    ASSERT_TRUE(first_form.wait_for_extension(std::string(protocol::game_stopped_word)));
    while (const auto late = first_form.next_message(300ms))
        take(*late);

    const auto compact_of_wire = [](const Wire_cell& c) {
        protocol::Cell_record record;
        record.owner = c.owner;
        record.is_base = c.is_base;
        record.troops = c.troops;
        record.height = c.height;
        record.base_size = c.base_size;
        record.vectors = c.vectors;
        return protocol::compact_of(record);
    };
    // Once the last update is in, every cell agrees at the compact form's resolution.
    EXPECT_TRUE(eventually([&] {
        for (int i = 0; i < cell_count; ++i)
            if (protocol::compact_of(record_of(ours.cell(i))) != compact_of_wire(held[i]))
                return false;
        return true;
    }));
    EXPECT_TRUE(ours.client.on_compact_boards());
    EXPECT_GT(ours.client.updates_read.load(), 10);
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

// A player and a spectator on the real server: the spectator holds no side
// and sees the whole board through the fog; the operator's pause stops
// every update and the clock, which runs on from there after the resume.
TEST(Two_players, ASpectatorSeesEverythingAndAPauseHoldsUpdatesAndTheClock)
{
    if (rerun_in_private_network())
        return;
    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    connect_when_listening(game_port).close();

    Player player;
    player.join();
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();
    Player eve;
    eve.client.watch = true;
    eve.client.start_server_link();
    ASSERT_TRUE(eventually([&] { return eve.window.connect_posts() == 1; }));
    eve.client.send_connect();
    ASSERT_TRUE(eventually([&] { return eve.client.status.facts().watching; }));
    EXPECT_FALSE(eve.client.side_known());
    EXPECT_EQ(status_texts(eve.client.status.facts(), {}, "here", Status_clock::now()).side, "Watching");

    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    // Not a player: the count stayed at one.
    EXPECT_FALSE(server.wait_for_line("players 2", 300ms));
    ASSERT_TRUE(eventually([&] { return eve.window.repaint_posts() == 1 && player.window.repaint_posts() == 1; }));
    // In the fog the player's own cells come with its first update.
    ASSERT_TRUE(eventually([&] { return player.own_base().has_value(); }));
    const std::optional<Cell> base = player.own_base();
    EXPECT_EQ(eve.cell(base->index()).owner, player.client.board.own_side);
    EXPECT_TRUE(player.client.board.explore);
    EXPECT_FALSE(eve.client.board.explore);
    // Far from the player's base, where its fog hides the land, the
    // spectator sees it.
    int hidden = 0, seen_by_eve = 0;
    for (int i = 0; i < cell_count; ++i)
        if (!player.cell(i).explored) {
            ++hidden;
            seen_by_eve += eve.cell(i).height != 0 ? 1 : 0;
        }
    EXPECT_GT(hidden, 0);
    EXPECT_GT(seen_by_eve, hidden / 2);

    ASSERT_TRUE(eventually([&] { return player.client.status.facts().game_time >= 2s; }));
    server.write("pause\n");
    ASSERT_TRUE(server.wait_for_line("status Paused"));
    ASSERT_TRUE(eventually([&] { return player.client.status.facts().paused && eve.client.status.facts().paused; }));
    const Status_facts paused = player.client.status.facts();
    const Status_facts eve_paused = eve.client.status.facts();
    std::this_thread::sleep_for(1500ms);  // under the stall limit, so a fault shows in the clock
    EXPECT_EQ(player.client.status.facts().last_update, paused.last_update);
    EXPECT_EQ(eve.client.status.facts().last_update, eve_paused.last_update);
    const std::string state = status_texts(player.client.status.facts(), {}, "here", Status_clock::now()).state;
    EXPECT_EQ(state.rfind("Paused at ", 0), 0u) << state;

    server.write("resume\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    ASSERT_TRUE(eventually([&] { return player.client.status.facts().last_update != paused.last_update; }));
    const Status_facts resumed = player.client.status.facts();
    EXPECT_FALSE(resumed.paused);
    // At most one tick's time on (the first tick may come at once); not the
    // pause's.
    EXPECT_LT(resumed.game_time - paused.game_time, 1s);
    const std::string running = status_texts(resumed, {}, "here", Status_clock::now()).state;
    EXPECT_EQ(running.rfind("Running ", 0), 0u) << running;

    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
