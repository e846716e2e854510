// The status line and the game-over banner of the real window on Qt's
// offscreen platform, each state reached through a server played by the
// test over the wire, extension lines and all; and the Help menu's "How to
// play" and the Ctrl+Q shortcut.

#include "client/client.h"
#include "client/controls.h"
#include "client/qt/board_view.h"
#include "client/qt/game_over_banner.h"
#include "client/qt/how_to_play_box.h"
#include "client/qt/main_window.h"
#include "client/renderer.h"
#include "client/qt/status_line.h"
#include "tests/client_gui/window_on_server.h"
#include "tests/support/status_line_cases.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <memory>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

// The window, and a board for the server with one base of side 2.
class Status_window : public Window_on_server {
public:
    Status_window()
    {
        put_status_base(source, side);
    }

    void join() { Window_on_server::join(side); }
    // For the table of states (tests/support/status_line_cases.h): the
    // window's link starts with it.
    void connecting() {}
    void joined() { join(); }
    // The sides in play, as our server names them to a new player, then a
    // game.
    void play(const std::string& before_board = {})
    {
        join();
        server.send(status_player_lines(side) + before_board);
        server.send_board(source);
        source.clear_changes();
        server.send_changes(source);
        // What the test then tells the status comes after the board.
        ASSERT_TRUE(pump_until([&] { return client->status.facts().board_seen; }));
    }

    std::string part(const char* name) const
    {
        auto* label = window->status_line()->findChild<QLabel*>(name);
        if (label == nullptr || label->isHidden())
            return {};
        return label->text().toStdString();
    }
    bool banner_shown() const { return !window->game_over_banner()->isHidden(); }

    const std::int32_t side = 2;
    Board source;
};

TEST(Status_line, EachStateOfTheGameAndTheLink)
{
    const Joined_status_texts joined;
    for (const auto& row : status_line_cases<Status_window>()) {
        SCOPED_TRACE(row.state);
        Status_window w;
        row.reach(w);
        EXPECT_TRUE(pump_until([&] { return w.part("state") == row.state; })) << w.part("state");
        EXPECT_EQ(w.part("server"), joined.server);
        EXPECT_EQ(w.banner_shown(), row.banner);
        // The board stays the board's size at the top left, the line below it.
        EXPECT_EQ(w.window->view()->size(), QSize(997, 685));
        EXPECT_GT(w.window->status_line()->y(), w.window->view()->geometry().bottom());
        if (row.joined) {
            EXPECT_EQ(w.part("side"), joined.side);
            EXPECT_FALSE(w.window->status_line()->findChild<QLabel*>("colour")->isHidden());
            EXPECT_EQ(w.part("cells"), joined.cells);
            EXPECT_EQ(w.part("troops"), joined.troops);
            EXPECT_EQ(w.part("players"), joined.players);
            EXPECT_EQ(w.window->status_line()->findChild<QLabel*>("players")->toolTip(), joined.players_tip);
        } else {
            EXPECT_EQ(w.part("cells"), "");
        }
    }
}

TEST(Status_line, TheGameOverStaysOverTheBoardUntilTheNextBoard)
{
    Status_window w;
    w.play();
    w.server.send(protocol::encode_game_over(w.side));
    ASSERT_TRUE(pump_until([&] { return w.banner_shown(); }));
    const QString text = w.window->game_over_banner()->text();
    EXPECT_TRUE(text.contains("White") && text.contains("wins")) << text.toStdString();
    // At the top of the board, off its middle, and presses still reach the server.
    const QRect over = w.window->game_over_banner()->geometry();
    EXPECT_TRUE(QRect(0, 0, 997, 685).contains(over));
    EXPECT_NEAR(over.center().x(), 997 / 2, 2);
    hexmarch::testing::click(w.window->view(), Qt::RightButton, over.center());
    EXPECT_EQ(w.server.command_line(), protocol::encode_mouse(protocol::button_right, over.center().x(), over.center().y()));

    w.server.send_board(w.source);
    EXPECT_TRUE(pump_until([&] { return !w.banner_shown(); }));
    EXPECT_TRUE(pump_until([&] { return w.part("state") == "Stopped at 0:00" || w.part("state") == "Running 0:00"; }));
}

TEST(Status_line, AServerThatNeverAnswersConnectIsGivenUpOnWithTheLineAndTheBox)
{
    Status_window w;
    w.on_connect([&] {
        EXPECT_EQ(w.server.word(), protocol::one_connection_word);
        EXPECT_EQ(w.server.word(), protocol::compact_boards_word);
        EXPECT_EQ(w.server.word(), protocol::seat_wanted_word);
        EXPECT_EQ(w.server.word(), protocol::connect_word);
    });
    EXPECT_EQ(w.part("state"), "Connecting ...");
    // The limit is 15 s from "connect".
    EXPECT_TRUE(pump_until([&] { return w.part("state") == "The server did not answer"; }, 17000))
        << w.part("state");
    const auto shown = w.boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("The server did not answer"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("Server: 127.0.0.1, port " + std::to_string(w.server.port())), std::string::npos)
        << shown[0];
    EXPECT_TRUE(w.client->server_link_ended());
}

TEST(Help_menu, HowToPlayShowsTheControlsAndLeavesTheBoardPlaying)
{
    Status_window w;
    w.join();
    const QList<QAction*> help = w.window->menuBar()->actions()[3]->menu()->actions();
    ASSERT_EQ(help.size(), 2);
    EXPECT_EQ(help[0]->text(), "&How to play");
    help[0]->trigger();
    How_to_play_box* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<How_to_play_box*>(widget); open != nullptr && open->isVisible())
            box = open;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "How to play");
    const QString text = box->findChild<QLabel*>("text")->text();
    for (const Control& control : controls) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(control.input.data(), control.input.size()).toHtmlEscaped()));
        EXPECT_TRUE(text.contains(QString::fromUtf8(control.effect.data(), control.effect.size()).toHtmlEscaped()));
    }
    // The pictures come from the board's renderer: the first shows the
    // discs of the sides it names, every one shows some cells.
    for (int page = 0; page < 6; ++page) {
        auto* picture = box->findChild<QLabel*>(QString("picture-%1").arg(page));
        ASSERT_NE(picture, nullptr) << page;
        EXPECT_GT(picture->pixmap().width(), 48) << page;
    }
    const QImage first = box->findChild<QLabel*>("picture-0")->pixmap().toImage();
    for (const std::size_t side : {0u, 2u, 4u}) {
        const QRgb colour = qRgb(side_colours[side].red, side_colours[side].green, side_colours[side].blue);
        int seen = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                seen += first.pixel(x, y) == colour;
        EXPECT_GT(seen, 20) << "side " << side;
    }
    // A second choice raises the same box; nothing is modal.
    help[0]->trigger();
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        open += qobject_cast<How_to_play_box*>(widget) != nullptr && widget->isVisible();
    EXPECT_EQ(open, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    hexmarch::testing::click(w.window->view(), Qt::LeftButton, {50, 60});
    EXPECT_EQ(w.server.command_line(), protocol::encode_mouse(protocol::button_left, 50, 60));
    box->close();
}

TEST(Exit_shortcut, CtrlQEndsTheEventLoopAsExitDoesAndSendsNoKey)
{
    Status_window w;
    w.join();
    QApplication::setActiveWindow(w.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    run_event_loop([&] { QTest::keyClick(w.window->view(), Qt::Key_Q, Qt::ControlModifier); });
    w.window.reset();
    w.client.reset();
    // Neither "disconnect" nor a "key" command: the connection just ends.
    EXPECT_TRUE(w.server.command_ends_silently());
}

}  // namespace
