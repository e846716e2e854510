// A game between two hosts joined by IPv6 alone: the client's IPv4 attempt
// finds no route and it goes on to the server's IPv6 address; the server's
// one listener takes it and connects back to the client's IPv6 address.

#include "game/board.h"
#include "tests/support/scripted_client.h"
#include "tests/support/child_process.h"
#include "tests/support/topology.h"

#include <gtest/gtest.h>

namespace hexmarch::testing {
namespace {

TEST(IPv6_only, AGameRunsBetweenTwoHostsWithoutIPv4)
{
    if (rerun_on_host("six"))
        return;
    Child_process server(on_host("server", {HEXMARCH_SERVER_BIN, "--console"}));
    // "server" names an IPv4 address first, which this host cannot reach.
    Scripted_client client("server", 3333);
    ASSERT_EQ(client.join("six"), 0);
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();
    EXPECT_EQ(client.back_connection_peer(), net_address("SERVER6"));

    server.write("explore off\nstart\n");
    const auto board = client.wait_for("new-board");
    ASSERT_TRUE(board);
    ASSERT_EQ(board->cells.size(), 1540u);
    const Wire_cell* base = nullptr;
    for (const Wire_cell& cell : board->cells)
        if (cell.owner == 0 && cell.is_base == 1)
            base = &cell;
    ASSERT_NE(base, nullptr);
    const Board layout;
    const Point centre = layout.cells[base->row * columns + base->column].centre();
    client.send("mouse 2 " + std::to_string(centre.x + 8) + " " + std::to_string(centre.y) + "\n");
    bool shown = false;
    for (int tick = 0; tick < 5 && !shown; ++tick) {
        const auto update = client.next_message();
        ASSERT_TRUE(update && update->word == "update-board");
        for (const Wire_cell& cell : update->cells)
            shown = shown || (cell.column == base->column && cell.row == base->row && cell.vectors[0]);
    }
    EXPECT_TRUE(shown) << "the order reached the board and came back";

    client.send("disconnect\n");
    EXPECT_TRUE(client.wait_for("shut-down"));
    EXPECT_TRUE(server.wait_for_line("players 0"));
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(server.error_output(), "");
}

}  // namespace
}  // namespace hexmarch::testing
