// The Windows programs under Wine beside the Linux ones, in a private
// network: the Windows console server with Linux clients and both computer
// players, the Windows computer player on the Linux server, the Windows client
// on the Linux server, the Windows control panel, the Windows window of the
// unpacked download playing against the computer, each on an X server of the
// test's own and checked by the screen's pixels as the Linux look test does.
// Run by scripts/test-windows.sh, which names the Windows build in
// HEXMARCH_WINDOWS_BUILD; without it they are skipped.

#include "client/client.h"
#include "game/board.h"
#include "tests/look/screen_checks.h"
#include "tests/look/x_display.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/raw_peer.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace hexmarch;
using namespace hexmarch::testing;
using namespace std::chrono_literals;

namespace {

// A Wine program's first start makes the test's fresh prefix, which on a
// loaded machine takes far longer than any of our programs' start-up.
constexpr auto wine_start_limit = 60s;

// A player played by the test: joins, and learns its side.
struct Watcher {
    Recording_client_window window;
    Client client;

    Watcher()
    {
        client.window = &window;
        client.start_server_link();
        EXPECT_TRUE(eventually([&] { return window.connect_posts() == 1; }, 20s));
        client.send_connect();
        EXPECT_TRUE(eventually([&] { return client.side_known(); }, 20s));
    }
    bool has_board() const { return window.repaint_posts() >= 1; }
};

// The processes of this machine whose command line names the program in
// a folder of that name (tests beside this one run the same programs
// from elsewhere).
int processes_running(const std::string& folder, const std::string& program)
{
    int count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::ifstream file(entry.path() / "cmdline");
        std::string line;
        if (file && std::getline(file, line) && line.find(folder) != std::string::npos &&
            line.find(program) != std::string::npos)
            ++count;
    }
    return count;
}

#define SKIP_WITHOUT_WINDOWS_BUILD()                                                      \
    if (windows_build().empty())                                                           \
        GTEST_SKIP() << "no Windows build (HEXMARCH_WINDOWS_BUILD, see test-windows.sh)"; \
    if (rerun_in_private_network())                                                        \
    return

TEST(Windows_programs, ConsoleServerPlaysWithLinuxClientsAndBothComputerPlayers)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    Wine wine;
    auto server = wine.start("server/hexmarch-server.com", {"--console"});
    server->write("explore off\n");
    connect_when_listening(game_port, wine_start_limit).close();

    Watcher first;
    Watcher second;
    ASSERT_TRUE(wait_for_windows_line(*server, "players 2", 30s)) << server->error_output();
    Child_process bot({HEXMARCH_BOT_BIN, "--name", "Linuxbot", "localhost"});
    ASSERT_TRUE(wait_for_windows_line(*server, "players 3", 30s)) << bot.error_output();
    auto windows_bot = wine.start("bot/hexmarch-bot.exe", {"--name", "Winbot", "localhost"});
    ASSERT_TRUE(wait_for_windows_line(*server, "players 4", 30s)) << windows_bot->error_output();
    server->write("start\n");
    ASSERT_TRUE(eventually([&] { return first.has_board() && second.has_board(); }, 20s));
    EXPECT_NE(first.client.board.own_side, second.client.board.own_side);

    // The computer players spread from their bases, as the first player sees.
    const auto bot_cells = [&] {
        int count = 0;
        for (const Cell& cell : cells_of(first.client.board))
            count += cell.owner >= 0 && cell.owner != first.client.board.own_side &&
                             cell.owner != second.client.board.own_side
                         ? 1
                         : 0;
        return count;
    };
    EXPECT_TRUE(eventually([&] { return bot_cells() > 8; }, 30s)) << bot_cells() << " cells of the computer players";

    // An order of one player reaches the other's board: a right click right
    // of the centre of the first player's base sets its vector toward the
    // lower right. That player's own base: the first base of another side
    // may be a computer player's, which takes no orders from it.
    std::optional<Cell> base;
    for (const Cell& cell : cells_of(first.client.board))
        if (cell.is_base == 1 && cell.owner == first.client.board.own_side && !base)
            base = cell;
    ASSERT_TRUE(base);
    first.client.send_mouse(2, base->x + 12 + 8, base->y + 12);
    EXPECT_TRUE(eventually([&] { return cells_of(second.client.board)[base->index()].vectors[0]; }, 20s));

    server->write("exit\n");
    EXPECT_TRUE(eventually([&] { return first.client.server_link_ended() && second.client.server_link_ended(); }, 20s));
    EXPECT_EQ(bot.wait(20s), 0);
    EXPECT_EQ(windows_bot->wait(20s), 0);
    EXPECT_EQ(server->wait(20s), 0);
}

TEST(Windows_programs, ComputerPlayerPlaysOnTheLinuxServerAndLeavesOnCtrlC)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    Wine wine;
    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    server.write("explore off\n");
    connect_when_listening(game_port).close();
    auto bot = wine.start("bot/hexmarch-bot.exe", {"--level", "3", "--name", "Winbot", "localhost"});
    ASSERT_TRUE(server.wait_for_line("players 1", wine_start_limit)) << bot->error_output();
    Watcher watcher;
    ASSERT_TRUE(server.wait_for_line("players 2"));
    server.write("start\n");
    ASSERT_TRUE(eventually([&] { return watcher.has_board(); }));
    const std::int32_t own = watcher.client.board.own_side;
    const auto bot_cells = [&] {
        int count = 0;
        for (const Cell& cell : cells_of(watcher.client.board))
            count += cell.owner >= 0 && cell.owner != own ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(eventually([&] { return bot_cells() > 4; }, 30s)) << bot_cells() << " cells of the computer player";

    // Wine turns the interrupt into the console's Ctrl+C, which the player
    // answers with "disconnect" before it ends.
    bot->send_signal(SIGINT);
    EXPECT_EQ(bot->wait(20s), 0) << bot->error_output();
    EXPECT_TRUE(server.wait_for_line("players 1", 10s));
    server.write("exit\n");
    EXPECT_TRUE(eventually([&] { return watcher.client.server_link_ended(); }));
}

TEST(Windows_programs, ClientShowsTheLinuxServersTerrainAndTheOwnBase)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    X_display x;
    ASSERT_TRUE(x.running());
    ASSERT_TRUE(x.xdotool({"mousemove", "1279", "1023"}));
    Wine wine;

    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    server.write("explore off\n");
    connect_when_listening(game_port).close();
    auto gui = wine.start("client/hexmarch.exe", {"localhost"});
    ASSERT_TRUE(server.wait_for_line("players 1", 60s)) << gui->error_output();
    Watcher watcher;
    ASSERT_TRUE(server.wait_for_line("players 2"));
    server.write("start\n");
    ASSERT_TRUE(eventually([&] { return watcher.has_board(); }));

    const Expected_board expected = expected_board(cells_of(watcher.client.board), watcher.client.board.own_side);
    ASSERT_TRUE(expected.base);
    ASSERT_GT(expected.terrain.size(), 40u);
    std::optional<Point> origin;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            const auto estimate = shot ? find_board(*shot, expected.terrain) : std::nullopt;
            origin = estimate ? exact_board(*shot, *estimate, expected.terrain) : std::nullopt;
            return origin.has_value();
        },
        30s))
        << "no board with the server's terrain on the screen: " << (shot ? shot->save("windows-terrain") : "");

    const Cell& base = *expected.base;
    const int cx = origin->x + base.x + 12;
    const int cy = origin->y + base.y + 12;
    ASSERT_TRUE(eventually([&] { return cells_of(watcher.client.board)[base.index()].troops >= 60; }, 30s));
    EXPECT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            return shot && shows_base(*shot, cx, cy, side_colours[base.owner]);
        },
        10s))
        << "no base ring around a disc of side " << base.owner << " at (" << cx << ", " << cy
        << "): " << (shot ? shot->save("windows-base") : "");

    // The player's click reaches the server through Wine's window.
    ASSERT_TRUE(x.xdotool({"mousemove", "--sync", std::to_string(cx + 8), std::to_string(cy), "click", "3"}));
    EXPECT_TRUE(eventually([&] { return cells_of(watcher.client.board)[base.index()].vectors[0]; }));

    // The status line under the board: the player's colour and dark text.
    const int line_top = origin->y + 685 + 2;
    const auto line_pixels = [&](const Screenshot& at) {
        std::vector<Rgb> line;
        for (int y = line_top; y < line_top + 16; ++y)
            for (int x_pixel = origin->x; x_pixel < origin->x + 997; ++x_pixel)
                line.push_back(at.at(x_pixel, y));
        return line;
    };
    const auto count = [](const std::vector<Rgb>& line, const std::function<bool(Rgb)>& wanted) {
        int n = 0;
        for (const Rgb& pixel : line)
            n += wanted(pixel) ? 1 : 0;
        return n;
    };
    std::vector<Rgb> running;
    EXPECT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            if (!shot)
                return false;
            running = line_pixels(*shot);
            return count(running, [&](Rgb p) { return p == side_colours[base.owner]; }) >= 60 &&
                   count(running, [](Rgb p) { return p.red < 90 && p.green < 90 && p.blue < 90; }) > 150;
        },
        10s))
        << "no status line with the player's colour under the board: " << (shot ? shot->save("windows-status") : "");

    // The server's end shows there, in other words.
    server.write("exit\n");
    EXPECT_TRUE(eventually([&] { return watcher.client.server_link_ended(); }));
    EXPECT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            return shot && line_pixels(*shot) != running;
        },
        10s))
        << "the status line stayed as it was after the server ended: " << (shot ? shot->save("windows-ended") : "");
}

TEST(Windows_programs, ControlPanelShowsStartsAGameAndExitsWithEnter)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    X_display x;
    ASSERT_TRUE(x.running());
    Wine wine;

    auto panel = wine.start("server/hexmarch-server.exe");
    connect_when_listening(game_port, wine_start_limit).close();
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = x.windows_named("Hexmarch Server Control Panel")).empty(); }, 30s))
        << panel->error_output();
    Watcher watcher;

    // The panel is drawn: its face, its texts and its frames.
    std::optional<Screenshot> shot;
    const auto drawn = [&] {
        shot = x.screenshot();
        if (!shot)
            return false;
        int dark = 0;
        for (int y = 0; y < 300; ++y)
            for (int x_pixel = 0; x_pixel < 400; ++x_pixel)
                dark += shot->at(x_pixel, y).red < 100 && shot->at(x_pixel, y).green < 100 ? 1 : 0;
        return dark > 500;
    };
    EXPECT_TRUE(eventually(drawn, 10s)) << "no panel on the screen: " << (shot ? shot->save("windows-panel") : "");

    // Tab from Exit, which has the focus, to Start, and press it.
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", windows[0], "key", "Tab", "space"}));
    EXPECT_TRUE(eventually([&] { return watcher.has_board(); }, 20s));

    // The focus is on Stop now, which Enter would press: on to a check box,
    // where Enter presses the default button, Exit.
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", windows[0], "key", "Tab", "Return"}));
    EXPECT_TRUE(eventually([&] { return watcher.client.server_link_ended(); }, 20s));
    EXPECT_EQ(panel->wait(20s), 0);
}

TEST(Windows_programs, TheUnpackedDownloadPlaysAgainstTheComputerFromTheGameMenu)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    X_display x;
    ASSERT_TRUE(x.running());
    Wine wine;
    // As a player has it: the zip unpacked, the window started with no host.
    const Temp_folder folder;
    const std::string unpacked = folder.path("unpacked");
    Child_process unzip({"/usr/bin/unzip", "-q", windows_build() + "/hexmarch-windows.zip", "-d", unpacked});
    ASSERT_EQ(unzip.wait(30s), 0) << unzip.error_output();
    auto gui = wine.start(unpacked + "/hexmarch/hexmarch.exe");
    const std::string own = std::filesystem::path(unpacked).parent_path().filename().string();
    const auto running = [&](const char* program) { return processes_running(own, program); };
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = x.windows_named("Hexmarch")).empty(); }, wine_start_limit))
        << gui->error_output();

    // Game > Play against the computer..., and Play (the dialog's default).
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", windows[0], "key", "alt+g", "p"}));
    std::vector<std::string> dialogs;
    ASSERT_TRUE(eventually([&] { return !(dialogs = x.windows_named("Play against the computer")).empty(); }, 20s));
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", dialogs[0], "key", "Return"}));
    EXPECT_TRUE(eventually([&] { return running("hexmarch-bot.exe") == 1; }, 30s))
        << "the computer player did not start";

    // Two sides in the side panel, right of the board's 997 pixels: each a
    // swatch of its colour, the player's own and the computer's, whose land
    // the fog hides on the board. They take the first two sides, Red and
    // Magenta; White is the panel's own background.
    const auto geometry = x.xdotool({"getwindowgeometry", "--shell", windows[0]});
    ASSERT_TRUE(geometry);
    const auto field = [&](const std::string& name) {
        const auto at = geometry->find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry->substr(at + name.size() + 1));
    };
    const int panel_left = field("X") + 997;
    const int panel_right = field("X") + field("WIDTH");
    std::optional<Screenshot> shot;
    const auto swatches = [&] {
        shot = x.screenshot();
        if (!shot)
            return 0;
        int shown = 0;
        for (const auto& colour : side_colours) {
            if (colour == Rgb{255, 255, 255})
                continue;
            int pixels = 0;
            for (int y = 0; y < shot->height; ++y)
                for (int x_pixel = panel_left; x_pixel < std::min(panel_right, shot->width); ++x_pixel)
                    pixels += shot->at(x_pixel, y) == colour ? 1 : 0;
            shown += pixels >= 100 ? 1 : 0;
        }
        return shown;
    };
    EXPECT_TRUE(eventually([&] { return swatches() == 2; }, 40s))
        << "no two sides in the panel: " << (shot ? shot->save("windows-play-computer") : "");

    // Closing the window ends its server and computer player too.
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", windows[0], "key", "alt+F4"}));
    EXPECT_EQ(gui->wait(30s), 0);
    EXPECT_TRUE(
        eventually([&] { return running("hexmarch-bot.exe") == 0 && running("hexmarch-server.com") == 0; }, 20s));
}

TEST(Windows_programs, TheWindowJoinsALinuxServerFromTheGameMenu)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    X_display x;
    ASSERT_TRUE(x.running());
    Wine wine;
    Child_process server({HEXMARCH_SERVER_BIN, "--console"});
    connect_when_listening(game_port).close();
    auto gui = wine.start("client/hexmarch.exe");
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = x.windows_named("Hexmarch")).empty(); }, wine_start_limit))
        << gui->error_output();
    // Game > Join a game...: the usual host and port are offered, Join takes them.
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", windows[0], "key", "alt+g", "j"}));
    std::vector<std::string> dialogs;
    ASSERT_TRUE(eventually([&] { return !(dialogs = x.windows_named("Join a game")).empty(); }, 20s));
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", dialogs[0], "key", "Return"}));
    EXPECT_TRUE(server.wait_for_line("players 1", 30s)) << gui->error_output();
    // Leave: the window says goodbye, and the server counts it gone.
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", windows[0], "key", "alt+g", "l"}));
    EXPECT_TRUE(server.wait_for_line("players 0", 20s));
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", windows[0], "key", "alt+F4"}));
    EXPECT_EQ(gui->wait(30s), 0);
}

}  // namespace
