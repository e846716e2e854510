// What the player sees: the real client against the real server on an X
// server of the test's own, checked by the colours of the screen's pixels.

#include "client/client.h"
#include "game/board.h"
#include "tests/support/scripted_server.h"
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

// How a cell without troops looks: the colour of its height.
Rgb terrain_colour(double height)
{
    const int b = std::abs(static_cast<int>(height * 0.01 * 225));
    if (height < 0)
        return {0, 0, static_cast<std::uint8_t>(static_cast<int>(225 - b * 0.7))};
    return {static_cast<std::uint8_t>(static_cast<int>(b * 0.5)), static_cast<std::uint8_t>(static_cast<int>(225 - b * 0.7)),
            0};
}

constexpr std::array<Rgb, 6> side_colours{{
    {255, 50, 50}, {255, 50, 255}, {255, 255, 255}, {255, 255, 0}, {100, 255, 100}, {150, 150, 255},
}};
constexpr Rgb black{0, 0, 0};

struct Spot {
    int x;
    int y;
    Rgb colour;
};

// Where the board picture's (0, 0) lies on the screen. Spots at cell
// centres still match when the guess is off by less than half a cell, so
// take the middle of all offsets at which every spot shows its colour.
std::optional<Point> find_board(const Screenshot& shot, const std::vector<Spot>& spots)
{
    int left = shot.width, right = -1, top = shot.height, bottom = -1;
    // From half a cell off the screen's edge, so that the middle is not
    // pulled inward when the board sits right at the edge.
    for (int oy = -cell_box; oy + picture_height <= shot.height + cell_box; ++oy)
        for (int ox = -cell_box; ox + picture_width <= shot.width + cell_box; ++ox) {
            bool all = true;
            for (const Spot& s : spots)
                if (!shot.inside(ox + s.x, oy + s.y) || !(shot.at(ox + s.x, oy + s.y) == s.colour)) {
                    all = false;
                    break;
                }
            if (all) {
                left = std::min(left, ox);
                right = std::max(right, ox);
                top = std::min(top, oy);
                bottom = std::max(bottom, oy);
            }
        }
    // More than one cell's worth: the spots did not pin the board down.
    if (right < 0 || right - left > cell_box || bottom - top > cell_box)
        return std::nullopt;
    return Point{(left + right) / 2, (top + bottom) / 2};
}

// The first black pixel from (x, y) on, stepping by (dx, dy), within reach.
std::optional<int> black_at(const Screenshot& shot, int x, int y, int dx, int dy, int reach)
{
    for (int step = 1; step <= reach; ++step) {
        const int px = x + dx * step, py = y + dy * step;
        if (!shot.inside(px, py))
            return std::nullopt;
        if (shot.at(px, py) == black)
            return dx != 0 ? px : py;
    }
    return std::nullopt;
}

// The board's exact place, from an estimate within half a cell: inside each
// plain terrain cell the black outline is found straight up and down (its
// flat top and bottom edges), then left and right along the centre row (its
// two side corners); the outline is symmetric, so the middles are the
// cell's centre to the pixel. Each cell votes for an origin; two thirds
// must agree.
std::optional<Point> exact_board(const Screenshot& shot, Point estimate, const std::vector<Spot>& spots)
{
    std::map<std::pair<int, int>, int> votes;
    for (const Spot& s : spots) {
        const int gx = estimate.x + s.x, gy = estimate.y + s.y;
        if (!shot.inside(gx, gy) || !(shot.at(gx, gy) == s.colour))
            continue;
        // Twice: a first column far from the middle meets a slanted edge.
        int cx = gx, cy = gy;
        bool found = true;
        for (int pass = 0; pass < 2 && found; ++pass) {
            const auto top = black_at(shot, cx, cy, 0, -1, cell_box);
            const auto bottom = black_at(shot, cx, cy, 0, 1, cell_box);
            found = top && bottom;
            if (!found)
                break;
            cy = (*top + *bottom) / 2;
            const auto left = black_at(shot, cx, cy, -1, 0, cell_box);
            const auto right = black_at(shot, cx, cy, 1, 0, cell_box);
            found = left && right;
            if (found)
                cx = (*left + *right) / 2;
        }
        if (found)
            ++votes[{cx - s.x, cy - s.y}];
    }
    const auto best = std::max_element(votes.begin(), votes.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (best == votes.end() || best->second * 3 < static_cast<int>(spots.size()) * 2)
        return std::nullopt;
    return Point{best->first.first, best->first.second};
}

// The cells of a board as they are now (the link thread keeps writing them).
std::vector<Cell> cells_of(const Board& board)
{
    std::lock_guard guard(board.cells_lock);
    return {board.cells.begin(), board.cells.end()};
}

int black_pixels(const Screenshot& shot, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += shot.at(x, y) == black ? 1 : 0;
    return count;
}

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
    const std::vector<Cell> start = cells_of(watcher.board);
    std::optional<Cell> base;
    std::vector<Spot> terrain;
    for (const Cell& c : start) {
        if (c.is_base == 1 && c.owner != watcher.board.own_side && !base)
            base = c;
        if (c.owner == -1 && c.troops <= 0 && c.column % 5 == 2 && c.row % 4 == 1)
            terrain.push_back({c.x + 12, c.y + 12, terrain_colour(c.height)});
    }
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
        20s))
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
            return before && before->at(cx, cy) == side_colours[side] &&
                   black_pixels(*before, cx - 12, cy - 1, cx - 8, cy + 1) > 0 &&
                   black_pixels(*before, cx + 8, cy - 1, cx + 12, cy + 1) > 0;
        },
        10s))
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
        10s))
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

    Child_process gui({HEXMARCH_CLIENT_BIN});
    std::vector<std::string> boxes;
    ASSERT_TRUE(eventually([&] { return !(boxes = x.windows_named("Tidewar Client")).empty(); }, 30s))
        << gui.error_output();
    EXPECT_TRUE(x.windows_named("Hexmarch").empty());
    // The box holds the program until it is dismissed.
    EXPECT_FALSE(gui.wait(300ms).has_value());

    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", boxes[0], "key", "Return"}));
    EXPECT_EQ(gui.wait(), 0);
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
    ASSERT_TRUE(eventually([&] { return !x.windows_named("Hexmarch").empty(); }, 20s));

    server->send_signal(SIGKILL);
    server->wait();
    std::vector<std::string> boxes;
    ASSERT_TRUE(eventually([&] { return !(boxes = x.windows_named("Tidewar Client")).empty(); }, 20s))
        << gui.error_output();
    EXPECT_FALSE(x.windows_named("Hexmarch").empty());

    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", boxes[0], "key", "Return"}));
    EXPECT_TRUE(eventually([&] { return x.windows_named("Tidewar Client").empty(); }));
    EXPECT_FALSE(gui.wait(300ms).has_value()) << "the window went with the server";
    EXPECT_FALSE(x.windows_named("Hexmarch").empty());

    gui.send_signal(SIGTERM);
    EXPECT_EQ(gui.wait(), 0);
}

}  // namespace
