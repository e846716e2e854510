// What the viewer sees of a replay: the real client program under Xvfb
// playing a file, read back from the screen's pixels: the board with both
// sides' cells, the side panel's swatches, the row of controls under the
// board, and, after End, the score screen with the whole game's chart.

#include "tests/look/screen_checks.h"
#include "tests/look/x_display.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/replay_files.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>

using namespace hexmarch;
using namespace hexmarch::testing;
using namespace std::chrono_literals;

namespace {

constexpr auto screen_limit = 60s;

// Pixels that differ from their left neighbour: drawn shapes and text, not
// a plain ground.
int edges_in(const Screenshot& shot, const Box& area)
{
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x + 1; x < area.x + area.width; ++x)
            count += shot.inside(x, y) && !(shot.at(x, y) == shot.at(x - 1, y));
    return count;
}

TEST(Look, AReplayShowsItsBoardControlsAndTheWholeGamesScore)
{
    if (rerun_in_private_network())
        return;
    X_display x;
    ASSERT_TRUE(x.running());
    ASSERT_TRUE(x.xdotool({"mousemove", "1279", "1023"}));
    Temp_folder folder;
    const std::string file = folder.write("game.hexreplay", small_replay(60000));
    Child_process gui({HEXMARCH_CLIENT_BIN, "--replay", file});

    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = x.windows_named("Hexmarch replay: game.hexreplay")).empty(); },
                           screen_limit))
        << gui.error_output();
    const auto main = geometry(x, windows[0]);
    ASSERT_TRUE(main.has_value());
    // The board picture at the top left, the side panel right of it, and
    // under the board the controls' row above the status line.
    const Box board{main->x, main->y, 997, 685};
    const Box panel{main->x + 1000, main->y, main->width - 1000, 300};
    const Box controls{main->x, main->y + 690, main->width, 30};
    std::optional<Screenshot> shot;
    EXPECT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            return shot && pixels_of(*shot, panel, side_colours[0]) >= 100 &&
                   pixels_of(*shot, panel, side_colours[2]) >= 100 && edges_in(*shot, board) > 5000 &&
                   edges_in(*shot, controls) > 200;
        },
        screen_limit))
        << "no board, swatches or controls: " << (shot ? shot->save("replay") : "");
    EXPECT_GE(main->height, 685 + 30 + 20);

    // Space pauses, End goes to the end: the won game's score screen, its
    // chart drawn from the file though nothing between was played.
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", windows[0], "key", "space", "End"}));
    std::vector<std::string> scores;
    ASSERT_TRUE(eventually([&] { return !(scores = x.windows_named("Game over")).empty(); }, screen_limit))
        << gui.error_output();
    const auto score = geometry(x, scores[0]);
    ASSERT_TRUE(score.has_value());
    EXPECT_TRUE(eventually(
        [&] {
            shot = x.screenshot();
            return shot && pixels_of(*shot, *score, Rgb{40, 40, 40}) > 10000 &&
                   pixels_of(*shot, *score, side_colours[0]) >= 20 && pixels_of(*shot, *score, side_colours[2]) >= 20;
        },
        screen_limit))
        << "no chart lines of Red and White: " << (shot ? shot->save("replay-score") : "");

    gui.send_signal(SIGTERM);
    EXPECT_EQ(gui.wait(), 0);
}

}  // namespace
