// What the player sees of the side panel and the score screen: the real
// client program under Xvfb against a server played by the test, read back
// from the screen's pixels.

#include "game/board.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "tests/look/screen_checks.h"
#include "tests/look/x_display.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/scripted_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

using namespace hexmarch;
using namespace hexmarch::testing;
using namespace std::chrono_literals;

namespace {

constexpr auto screen_limit = 60s;

TEST(Look, TheSidePanelAndTheScoreScreenShowTheSidesInTheirColours)
{
    if (rerun_in_private_network())
        return;
    X_display x;
    ASSERT_TRUE(x.running());
    ASSERT_TRUE(x.xdotool({"mousemove", "1279", "1023"}));

    Scripted_server server;
    Child_process gui({HEXMARCH_CLIENT_BIN, "--name", "Ann", "--port", std::to_string(server.port()), "127.0.0.1"});
    server.accept_client();
    std::string name;
    server.answer_connect(2, &name);
    EXPECT_EQ(name, "Ann");

    Board source;
    source.explore = false;
    for (int column = 10; column < 16; ++column) {
        source.cell(column, 5).owner = 2;
        source.cell(column, 5).troops = 50;
        source.cell(column, 20).owner = 0;
        source.cell(column, 20).troops = 50;
    }
    source.cell(12, 5).is_base = 1;
    source.cell(12, 5).base_size = 100;
    server.send(protocol::encode_player(0, "Ada") + protocol::encode_player(2, "Ann"));
    server.send_board(source);
    // A few seconds of play, Red losing its cells one by one.
    for (int tick = 0; tick < 10; ++tick) {
        source.clear_changes();
        Cell& lost = source.cell(10 + tick % 6, 20);
        lost.owner = tick < 6 ? 2 : 0;
        lost.changed = true;
        server.send_changes(source);
        std::this_thread::sleep_for(400ms);
    }

    // The side panel, right of the board: both sides' swatches.
    std::vector<std::string> mains;
    ASSERT_TRUE(eventually([&] { return !(mains = x.windows_named("Hexmarch")).empty(); }, screen_limit));
    const auto main = geometry(x, mains[0]);
    ASSERT_TRUE(main.has_value());
    const Box panel{main->x + 1000, main->y, main->width - 1000, main->height};
    std::optional<Screenshot> shot;
    EXPECT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            return shot && pixels_of(*shot, panel, side_colours[0]) >= 100 &&
                   pixels_of(*shot, panel, side_colours[2]) >= 100;
        },
        screen_limit))
        << "no swatches of Red and White in the side panel: " << (shot ? shot->save("side-panel") : "");

    server.send(protocol::encode_game_over(2));
    std::vector<std::string> scores;
    ASSERT_TRUE(eventually([&] { return !(scores = x.windows_named("Game over")).empty(); }, screen_limit))
        << gui.error_output();
    const auto score = geometry(x, scores[0]);
    ASSERT_TRUE(score.has_value());
    // The chart: a line in each side's colour on its dark ground.
    EXPECT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            return shot && pixels_of(*shot, *score, Rgb{40, 40, 40}) > 10000 &&
                   pixels_of(*shot, *score, side_colours[0]) >= 20 && pixels_of(*shot, *score, side_colours[2]) >= 20;
        },
        screen_limit))
        << "no chart lines of Red and White: " << (shot ? shot->save("score") : "");

    gui.send_signal(SIGTERM);
    EXPECT_EQ(gui.wait(), 0);
}

}  // namespace
