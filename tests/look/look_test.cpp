// What the player sees: the real client against the real server on an X
// server of the test's own, checked by the colours of the screen's pixels.

#include "client/client.h"
#include "game/board.h"
#include "tests/support/scripted_server.h"
#include "tests/look/screen_checks.h"
#include "tests/look/x_display.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/raw_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;
using namespace std::chrono_literals;

namespace {

// How long the screen may take to show something: a screenshot and its
// search are slow on a loaded machine, and the limit only ends a test that
// would never see it.
constexpr auto screen_limit = 60s;

TEST(Look, BoardShowsTerrainAndTheOwnBaseAndARightClickShowsTheNewVector)
{
    if (rerun_in_private_network())
        return;
    X_display x;
    ASSERT_TRUE(x.running());
    // The pointer is drawn into the screen: keep it off the board.
    ASSERT_TRUE(x.xdotool({"mousemove", "1279", "1023"}));

    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    server.write("explore off\n");
    connect_when_listening(game_port).close();

    Child_process gui({HEXMARCH_CLIENT_BIN, "localhost"});
    ASSERT_TRUE(server.wait_for_line("players 1", 30s)) << gui.error_output();

    // A second player, played by the test, reads the same board.
    Recording_client_window watcher_window;
    Client watcher;
    watcher.window = &watcher_window;
    watcher.start_server_link();
    ASSERT_TRUE(eventually([&] { return watcher_window.connect_posts() == 1; }));
    watcher.send_connect();
    ASSERT_TRUE(eventually([&] { return watcher.side_known(); }));
    ASSERT_TRUE(server.wait_for_line("players 2"));
    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    ASSERT_TRUE(eventually([&] { return watcher_window.repaint_posts() == 1; }));

    // The GUI player's base: the one that is not the watcher's.
    const Expected_board expected = expected_board(cells_of(watcher.board), watcher.board.own_side);
    const std::optional<Cell>& base = expected.base;
    const std::vector<Spot>& terrain = expected.terrain;
    ASSERT_TRUE(base.has_value());
    ASSERT_GT(terrain.size(), 40u);
    const int side = base->owner;

    // The board's terrain, wherever the window was placed.
    std::optional<Point> origin;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            const auto estimate = shot ? find_board(*shot, terrain) : std::nullopt;
            origin = estimate ? exact_board(*shot, *estimate, terrain) : std::nullopt;
            return origin.has_value();
        },
        screen_limit))
        << "no board with the server's terrain on the screen: " << (shot ? shot->save("terrain") : "");

    // The own base: its black ring, and its troops in the side's colour
    // once they have grown enough for the direction tick to show.
    ASSERT_TRUE(eventually([&] { return cells_of(watcher.board)[base->index()].troops >= 60; }, 30s));
    const int cx = origin->x + base->x + 12;
    const int cy = origin->y + base->y + 12;
    std::optional<Screenshot> before;
    ASSERT_TRUE(eventually(
        [&] {
            before = x.screenshot();
            return before && shows_base(*before, cx, cy, side_colours[side]);
        },
        screen_limit))
        << "no base ring around a disc of side " << side << " at (" << cx << ", " << cy << "), cell (" << base->column
        << ", " << base->row << "), board at (" << origin->x << ", " << origin->y
        << "): " << (before ? before->save("base") : "");
    // The tick's pixels: from the centre toward the lower right, clear of
    // the base ring.
    const auto tick_pixels = [&](const Screenshot& shot) { return black_pixels(shot, cx - 1, cy - 1, cx + 4, cy + 3); };
    EXPECT_EQ(tick_pixels(*before), 0);

    // A right click right of the centre: a vector toward the lower right.
    ASSERT_TRUE(x.xdotool({"mousemove", "--sync", std::to_string(cx + 8), std::to_string(cy), "click", "3"}));
    ASSERT_TRUE(x.xdotool({"mousemove", "1279", "1023"}));
    ASSERT_TRUE(eventually([&] { return cells_of(watcher.board)[base->index()].vectors[0]; }));
    std::optional<Screenshot> after;
    EXPECT_TRUE(eventually(
        [&] {
            after = x.screenshot();
            return after && tick_pixels(*after) >= 3;
        },
        screen_limit))
        << "no direction tick toward the lower right on the base: " << (after ? after->save("vector") : "");

    server.write("exit\n");
    ASSERT_TRUE(eventually([&] { return watcher.server_link_ended(); }));
    gui.send_signal(SIGTERM);
    EXPECT_EQ(gui.wait(), 0);
}

TEST(Look, WithoutAServerTheErrorBoxShowsAndTheWindowNever)
{
    if (rerun_in_private_network())
        return;
    X_display x;
    ASSERT_TRUE(x.running());

    Child_process gui({HEXMARCH_CLIENT_BIN, "localhost"});
    std::vector<std::string> boxes;
    ASSERT_TRUE(eventually([&] { return !(boxes = x.windows_named("Tidewar Client")).empty(); }, screen_limit))
        << gui.error_output();
    EXPECT_TRUE(x.windows_named("Hexmarch").empty());
    // The box holds the program until it is dismissed.
    EXPECT_FALSE(gui.wait(300ms).has_value());

    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", boxes[0], "key", "Return"}));
    // A client that could not start says so in its status too.
    EXPECT_EQ(gui.wait(), 1);
    EXPECT_TRUE(x.windows_named("Hexmarch").empty());
}

}  // namespace

namespace {

TEST(Look, ALostServerShowsItsBoxWhileTheWindowStaysAndStillCloses)
{
    if (rerun_in_private_network())
        return;
    X_display x;
    ASSERT_TRUE(x.running());

    auto server = std::make_unique<Child_process>(std::vector<std::string>{HEXMARCH_SERVER_BIN, "--console"});
    connect_when_listening(game_port).close();
    Child_process gui({HEXMARCH_CLIENT_BIN, "localhost"});
    ASSERT_TRUE(server->wait_for_line("players 1", 30s)) << gui.error_output();
    ASSERT_TRUE(eventually([&] { return !x.windows_named("Hexmarch").empty(); }, screen_limit));

    server->send_signal(SIGKILL);
    server->wait();
    std::vector<std::string> boxes;
    ASSERT_TRUE(eventually([&] { return !(boxes = x.windows_named("Tidewar Client")).empty(); }, screen_limit))
        << gui.error_output();
    EXPECT_FALSE(x.windows_named("Hexmarch").empty());

    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", boxes[0], "key", "Return"}));
    EXPECT_TRUE(eventually([&] { return x.windows_named("Tidewar Client").empty(); }, screen_limit));
    EXPECT_FALSE(gui.wait(300ms).has_value()) << "the window went with the server";
    EXPECT_FALSE(x.windows_named("Hexmarch").empty());

    gui.send_signal(SIGTERM);
    EXPECT_EQ(gui.wait(), 0);
}

}  // namespace
