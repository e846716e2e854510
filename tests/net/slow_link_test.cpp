// A game over the test internet's slow link (tests/net/topology.sh: each
// way 150 ms +- 20 ms): the ticks keep their pace, and an order shows in
// the first update after it reached the server, within one tick and one
// round trip of being sent.

#include "game/board.h"
#include "tests/support/scripted_client.h"
#include "tests/support/child_process.h"
#include "tests/support/topology.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch::testing {
namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(Slow_link, TicksArriveAtTheirPaceAndAnOrderShowsWithinATickAndARoundTrip)
{
    if (rerun_on_host("far"))
        return;
    const double delay = std::stod(net_address("DELAY_MS"));
    const double jitter = std::stod(net_address("JITTER_MS"));
    Child_process server(on_host("server", {HEXMARCH_SERVER_BIN, "--console"}));
    Scripted_client far("server", 3333);
    ASSERT_EQ(far.join_on_one_connection("far"), 0);
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();

    server.write("explore off\nstart\n");
    const auto board = far.wait_for("new-board");
    ASSERT_TRUE(board);
    const Wire_cell* base = nullptr;
    for (const Wire_cell& cell : board->cells)
        if (cell.owner == 0 && cell.is_base == 1)
            base = &cell;
    ASSERT_NE(base, nullptr);

    // Ten intervals between eleven updates, once the whole board has come
    // through the slow link and the updates queued behind it are read.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    while (far.next_message(std::chrono::milliseconds(0))) {
    }
    std::vector<Clock::time_point> arrivals;
    while (arrivals.size() < 11) {
        const auto update = far.next_message();
        ASSERT_TRUE(update && update->word == "update-board");
        arrivals.push_back(update->arrival);
    }
    const double mean_interval = ms(arrivals.back() - arrivals.front()) / 10;

    const Board layout;
    const Point centre = layout.cells[base->row * columns + base->column].centre();
    const Clock::time_point sent = Clock::now();
    far.send("mouse 2 " + std::to_string(centre.x + 8) + " " + std::to_string(centre.y) + "\n");
    std::optional<Clock::time_point> shown;
    for (int tick = 0; tick < 10 && !shown; ++tick) {
        const auto update = far.next_message();
        ASSERT_TRUE(update && update->word == "update-board");
        for (const Wire_cell& cell : update->cells)
            if (cell.column == base->column && cell.row == base->row && cell.vectors[0])
                shown = update->arrival;
    }
    ASSERT_TRUE(shown) << "the order never came back";
    const double order_ms = ms(*shown - sent);
    std::printf("over %.0f +- %.0f ms each way: ticks %.1f ms apart on average, an order shown after %.0f ms\n", delay,
                jitter, mean_interval, order_ms);

    EXPECT_NEAR(mean_interval, 400, 20);
    // No faster than the round trip, no slower than a tick and the round trip
    // (with a little for a busy machine).
    const double round_trip_low = 2 * (delay - jitter);
    const double round_trip_high = 2 * (delay + jitter);
    EXPECT_GE(order_ms, round_trip_low);
    EXPECT_LE(order_ms, 400 + round_trip_high + 60);

    far.send("disconnect\n");
    EXPECT_TRUE(far.wait_for("shut-down"));
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(server.error_output(), "");
}

}  // namespace
}  // namespace hexmarch::testing
