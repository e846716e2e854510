// The player's window's Game and View menus on the offscreen platform: a
// game against the computer with the real server and computer players,
// joining a server the test plays (remembered), leaving, a new game; zoomed
// presses; the side panel from the server's extension lines.

#include "client/client.h"
#include "client/local_game.h"
#include "client/zoom.h"
#include "client/qt/board_view.h"
#include "client/qt/game_dialogs.h"
#include "client/qt/main_window.h"
#include "client/qt/side_panel.h"
#include "client/qt/status_line.h"
#include "client/qt/window_settings.h"
#include "common/loopback_port.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"
#include "tests/client_gui/gui_test_support.h"
#include "tests/client_gui/window_on_server.h"
#include "common/error_box.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/scripted_server.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QSpinBox>
#include <QTimer>
#include <QTest>
#include <QAction>
#include <QLabel>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <memory>
#include <string>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

// Keeps what stands before the last slash, so "/a/b/server" gives "/a/b". A path without a slash
// comes back whole, because rfind then yields npos.
std::string folder_of(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// Reads the text of the status line's label named "state". The label is used unchecked, so it must
// exist under that name; the tests compare its text or just its beginning.
std::string state_of(const Main_window& window)
{
    return window.status_line()->findChild<QLabel*>("state")->text().toStdString();
}

TEST(Game_menu, PlayAgainstTheComputerRunsAServerAndItsPlayersThenNewGameAndLeave)
{
    if (rerun_in_private_network())
        return;
    // Must come before any widget is made. It also sends the window's remembered choices to a
    // temporary folder, so the test does not touch the user's own.
    ensure_application();
    // The installed programs are found on PATH when not beside this one.
    const std::string path = folder_of(HEXMARCH_SERVER_BIN) + ":" + folder_of(HEXMARCH_BOT_BIN) + ":/usr/bin:/bin";
    ::setenv("PATH", path.c_str(), 1);

    // Held by pointer so that the window can be destroyed before the test ends and its server
    // looked for afterwards. The reference taken next is dead from that moment on.
    auto owned = std::make_unique<Main_window>(Main_window::Start{nullptr, false, "Tester"});
    Main_window& window = *owned;
    window.show();
    // Through the menu and its dialog, as a player would.
    QTimer answer;
    // trigger() below returns only once the dialog has been answered, so the answer has to come
    // from a timer that fires while the dialog is open.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Play_dialog*>(QApplication::activeModalWidget());
        // Ticks before the dialog is up, or while some other modal window is, find nothing here
        // and leave the timer running for another try.
        if (dialog == nullptr)
            return;
        // Stopped before anything is filled in, so that no later tick answers a second time.
        answer.stop();
        // A first game suggests the easiest level.
        EXPECT_EQ(dialog->findChild<QComboBox*>("level")->currentIndex(), 0);
        dialog->findChild<QSpinBox*>("opponents")->setValue(2);
        dialog->findChild<QSpinBox*>("speed")->setValue(4);
        dialog->accept();
    });
    answer.start(5);
    window.action("play-computer")->trigger();
    ASSERT_NE(window.local_game(), nullptr);
    EXPECT_EQ(window.local_game()->setup().opponents, 2);
    EXPECT_EQ(window.local_game()->setup().speed, 4);
    // Copied now, because local_game() is null after leaving and the port is still needed to see
    // that nobody listens there.
    const std::int32_t port = window.local_game()->port();
    ASSERT_TRUE(pump_until([&] { return state_of(window).starts_with("Running"); }, 30000)) << state_of(window);

    // Everyone in the side panel by name, the window's own side marked.
    ASSERT_TRUE(pump_until([&] { return window.side_panel()->rows().size() == 3; }));
    // Three rows are the player and the two opponents chosen in the dialog. The sum must come to
    // exactly one row marked as the window's own; where that row stands does not matter.
    int own = 0;
    std::vector<std::string> names;
    for (const Side_row& row : window.side_panel()->rows()) {
        names.push_back(row.name);
        own += row.own ? 1 : 0;
    }
    EXPECT_EQ(own, 1);
    EXPECT_NE(std::find(names.begin(), names.end(), "Tester"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Ada"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Blaise"), names.end());
    EXPECT_TRUE(window.action("new-game")->isEnabled());

    // New game: the same server and players, the clock from the start again.
    ASSERT_TRUE(pump_until([&] { return window.game()->status.facts().game_time >= std::chrono::seconds(3); }, 20000));
    // The clock has passed 3 s by now, so a reading below 2 s can only come from a restart and not
    // from the first seconds of the old game. The pointer is kept to show that the same Client
    // goes on.
    Client* before = window.game();
    window.new_game();
    ASSERT_TRUE(pump_until([&] { return window.game()->status.facts().game_time < std::chrono::seconds(2); }, 10000));
    EXPECT_EQ(window.game(), before);
    EXPECT_EQ(window.local_game()->port(), port);
    ASSERT_TRUE(pump_until([&] { return state_of(window).starts_with("Running"); }, 10000)) << state_of(window);

    // Leave: no game, and the server with its players gone.
    window.leave_game();
    EXPECT_EQ(window.game(), nullptr);
    EXPECT_EQ(window.local_game(), nullptr);
    // Checked without pumping events first: the server must have stopped listening by the time
    // leave_game returns.
    EXPECT_FALSE(loopback_port_listening(port));
    EXPECT_TRUE(pump_until([&] { return state_of(window).starts_with("Not in a game"); }));
    // New game after leaving starts the same opponents afresh.
    window.new_game();
    ASSERT_NE(window.local_game(), nullptr);
    EXPECT_EQ(window.local_game()->setup().opponents, 2);
    ASSERT_TRUE(pump_until([&] { return state_of(window).starts_with("Running"); }, 30000)) << state_of(window);
    // The server and its players end with the window.
    const std::int32_t last = window.local_game()->port();
    // The port was copied just before, since neither the window nor its local game may be touched
    // after this.
    owned.reset();
    EXPECT_FALSE(loopback_port_listening(last));
}

TEST(Game_menu, JoinRemembersTheServersAndLeaveDisconnects)
{
    ensure_application();
    Main_window window(Main_window::Start{nullptr, false, "Tester"});
    window.show();
    std::vector<std::int32_t> ports;
    for (int round = 0; round < 2; ++round) {
        // Each round has a server of its own, and the window leaves the game before that server
        // goes out of scope.
        Scripted_server server;
        ports.push_back(server.port());
        window.join_game({"127.0.0.1", server.port()});
        server.accept_client();
        ASSERT_NE(window.game(), nullptr);
        // The connect ends on the link's thread, not within join_game.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Goes on handling events for up to 5 s. Running out of time also ends the loop, so the
        // check after it tells which of the two happened.
        while (!window.game()->disconnect_due() && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(window.game()->disconnect_due());
        window.leave_game();
        EXPECT_EQ(window.game(), nullptr);
    }
    // The latest first, and kept for the next run.
    const std::vector<Server_address> expected{{"127.0.0.1", ports[1]}, {"127.0.0.1", ports[0]}};
    // The second round's server comes first. The list is checked both in the window and as read
    // back from the settings.
    EXPECT_EQ(window.choices().recent_servers, expected);
    EXPECT_EQ(load_window_choices().recent_servers, expected);

    // The dialog offers them, and picking one brings its port.
    Join_dialog dialog(expected);
    auto* host = dialog.findChild<QComboBox*>("host");
    ASSERT_EQ(host->count(), 2);
    host->setCurrentIndex(1);
    // Index 1 is the server of the first round, so both address and port must change from those of
    // the latest one.
    EXPECT_EQ(dialog.server(), expected[1]);
}

TEST(Game_menu, JoiningAHostThatDropsEveryPacketLeavesTheWindowTurning)
{
    if (rerun_in_private_network())
        return;
    ASSERT_EQ(drop_everything_sent_to("127.0.0.9"), "");
    // A failed connect may be reported from a thread other than the GUI's, so the list of boxes is
    // touched only under this lock.
    std::mutex lock;
    std::vector<std::string> boxes;
    install_error_box(client_error_caption, [&](const std::string&, const std::string& text) {
        std::lock_guard guard(lock);
        boxes.push_back(text);
    });
    // Returns a copy made under the lock, so callers can look at it while another box is being
    // added.
    const auto boxes_shown = [&] {
        std::lock_guard guard(lock);
        return boxes;
    };
    ensure_application();
    {
        // Lives in an inner scope so that the window is gone before the box handler, which refers
        // to this test's locals, is taken away.
        Main_window window(Main_window::Start{nullptr, false, "Tester"});
        window.show();
        using clock = std::chrono::steady_clock;
        clock::time_point last_tick = clock::now();
        clock::duration longest_gap{};
        QTimer ticker;
        // The ticks run on the GUI thread, so a blocked event loop shows as a long gap between two
        // of them: a connect blocking for ten seconds would leave a gap of about 10 s instead of
        // 50 ms.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest_gap = std::max(longest_gap, clock::now() - last_tick);
            last_tick = clock::now();
        });
        ticker.start(50);
        const clock::time_point began = clock::now();
        window.join_game({"127.0.0.9", 3333});
        EXPECT_LT(clock::now() - began, std::chrono::seconds(1));
        bool said_connecting = false;
        // Stops at the first box. The 13 s leave three to spare beyond the connect's own ten.
        while (boxes_shown().empty() && clock::now() - began < std::chrono::seconds(13)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Remembered once seen, because the state may have changed again by the time the loop
            // ends.
            said_connecting = said_connecting || state_of(window) == "Connecting ...";
        }
        ticker.stop();
        EXPECT_TRUE(said_connecting);
        // The event loop never stalled for the connect's ten seconds.
        EXPECT_LT(longest_gap, std::chrono::seconds(2));
        const std::vector<std::string> shown = boxes_shown();
        ASSERT_EQ(shown.size(), 1U) << "no failure within 13 s";
        EXPECT_NE(shown[0].find("No answer from 127.0.0.9 port 3333"), std::string::npos) << shown[0];
        EXPECT_EQ(window.game(), nullptr);
    }
    // The handler holds references to the lock and the list above, so it must not outlive this
    // test.
    install_error_box(client_error_caption, nullptr);
}

class Zoomed_window : public ::testing::Test, protected Window_on_server {
protected:
    void SetUp() override { join(2); }
};

TEST_F(Zoomed_window, APressOnACellsCentreSendsWhatAnUnzoomedWindowSends)
{
    // As it opens, the window shows the board picture pixel for pixel.
    EXPECT_EQ(window->view()->zoom(), least_zoom);
    // QImage equality also compares size and format, hence the exact rectangle and the conversion
    // to RGB32.
    const QImage shown = window->view()->grab(QRect(0, 0, 997, 685)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == window->picture().snapshot());

    window->set_zoom_to_window(false);
    // Each zoom is 100 plus 25 per step, so 5 steps give 225. The last entry must reach the upper
    // bound, as the check after the loop takes one more step from there.
    const struct {
        int steps;  // zoom in steps of 25 % from 100 %
        int zoom;
    } zooms[] = {{0, 100}, {2, 150}, {4, 200}, {5, 225}, {8, 300}};
    const Point cells[] = {{0, 0}, {20, 10}, {54, 27}, {7, 13}, {33, 4}};
    for (const auto& z : zooms) {
        // Back to 100 % first, as steps add up: without this, the 4 steps of the third entry would
        // start at 150 and end at 250 instead of 200.
        window->zoom_by(0);
        for (int i = 0; i < z.steps; ++i)
            window->zoom_by(1);
        ASSERT_EQ(window->view()->zoom(), z.zoom);
        for (const Point& at : cells) {
            const Point centre = client->board.cell(at.x, at.y).centre();
            const Point view = view_pixel(centre, z.zoom);
            SCOPED_TRACE(std::to_string(z.zoom) + "% cell " + std::to_string(at.x) + "," + std::to_string(at.y));
            click(window->view(), Qt::LeftButton, QPoint(view.x, view.y));
            // The server must get the board's own pixel, whatever the zoom. One line is read for
            // each click, so an extra line would turn up as the answer to the next one.
            EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_left, centre.x, centre.y));
        }
    }
    // Zooming stops at its bounds.
    window->zoom_by(1);
    EXPECT_EQ(window->view()->zoom(), most_zoom);
    window->zoom_by(0);
    window->zoom_by(-1);
    EXPECT_EQ(window->view()->zoom(), least_zoom);
    // The keys, over the board, and the choice kept for the next run.
    QTest::keyClick(window->view(), Qt::Key_Equal, Qt::ControlModifier);
    // Both Ctrl with = and Ctrl with + zoom in: 100 to 125, then to 150.
    QTest::keyClick(window->view(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(window->view()->zoom(), 150);
    QTest::keyClick(window->view(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(window->view()->zoom(), 125);
    EXPECT_FALSE(load_window_choices().zoom_to_window);
    EXPECT_EQ(load_window_choices().zoom_percent, 125);
    QTest::keyClick(window->view(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(window->view()->zoom(), least_zoom);
    // No key with Ctrl went to the server as a typed character.
    window->set_zoom_to_window(true);
    click(window->view(), Qt::LeftButton, QPoint(10, 10));
    // Lines are read in the order sent, so a character sent by one of the keys above would be read
    // here in place of the press.
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_left, 10, 10));
}

TEST_F(Zoomed_window, LeavingTheGameOfTheCommandLineDisconnectsAndInputGoesNowhere)
{
    EXPECT_FALSE(window->action("new-game")->isEnabled());
    window->leave_game();
    EXPECT_EQ(server.word(), protocol::disconnect_word);
    EXPECT_EQ(window->game(), nullptr);
    EXPECT_FALSE(window->action("leave")->isEnabled());
    click(window->view(), Qt::LeftButton, QPoint(100, 100));
    EXPECT_TRUE(server.command_ends_silently());
}

TEST_F(Zoomed_window, TheSidePanelFollowsTheExtensionLines)
{
    Board source;
    // Without exploring, the far cell of side 0 is seen too, so the panel can count it.
    source.explore = false;
    Cell& base = source.cell(20, 10);
    base.owner = 2;
    base.is_base = 1;
    base.base_size = 100;
    base.troops = 40;
    Cell& other = source.cell(30, 12);
    other.owner = 0;
    other.troops = 20;
    // A usable name, one that is a protocol word, one too long; then a side
    // that leaves.
    server.send(protocol::encode_player(0, "Ada") + protocol::encode_player(2, "Ann") +
                protocol::encode_player(3, "connect") + protocol::encode_player(4, "abcdefghijklmnopq") +
                protocol::encode_side_free(4));
    server.send_board(source);
    ASSERT_TRUE(pump_until([&] { return window->side_panel()->rows().size() == 4; }));
    // Names and board are sent separately, so the rows may be there before their counts are.
    ASSERT_TRUE(pump_until([&] { return window->side_panel()->rows()[1].cells == "1"; }));
    const auto& rows = window->side_panel()->rows();
    EXPECT_EQ(rows[0].name, "Ada");
    EXPECT_EQ(rows[0].cells, "1");
    EXPECT_EQ(rows[0].troops, "20");
    EXPECT_EQ(rows[1].name, "Ann");
    EXPECT_TRUE(rows[1].own);
    EXPECT_EQ(rows[1].bases, "1");
    EXPECT_EQ(rows[2].name, "Player 4");
    EXPECT_EQ(rows[3].name, "Player 5");
    EXPECT_EQ(rows[3].state, "left");
    // The label is named after the side, 2, and not after its row, which is 1.
    auto* own_name = window->side_panel()->findChild<QLabel*>("side-2-name");
    ASSERT_NE(own_name, nullptr);
    EXPECT_EQ(own_name->text(), "White: Ann (you)");

    server.send(protocol::encode_side_out(0));
    ASSERT_TRUE(pump_until([&] { return window->side_panel()->rows()[0].state == "out"; }));
}

}  // namespace
