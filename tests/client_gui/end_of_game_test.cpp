// The window at the end of a game and while reading the board, on the
// offscreen platform against a server the test plays: the cell under the
// pointer, the outline of held cells, the board revealed and the score
// screen once the game is won; and when the first start asks for a name.

#include "client/client.h"
#include "client/renderer.h"
#include "client/qt/board_view.h"
#include "client/qt/main_window.h"
#include "client/qt/score_screen.h"
#include "client/qt/status_line.h"
#include "client/qt/window_settings.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "tests/client_gui/gui_test_support.h"
#include "tests/client_gui/window_on_server.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

class Played_window : public ::testing::Test, protected Window_on_server {
protected:
    void SetUp() override
    {
        join(side);
        // Exploring on: only what the own base reveals is seen.
        Cell& base = source.cell(20, 10);
        base.owner = side;
        base.is_base = 1;
        base.base_size = 100;
        base.troops = 55;
        Cell& empty_held = source.cell(21, 10);
        empty_held.owner = side;
        empty_held.troops = 0.5;
        Cell& far = source.cell(50, 25);
        far.owner = 0;
        far.troops = 60;
        server.send(protocol::encode_player(0, "Ada") + protocol::encode_player(side, "Ann"));
        server.send_board(source);
        source.clear_changes();
        source.cell(20, 10).changed = true;
        source.cell(21, 10).changed = true;
        server.send_changes(source);
        ASSERT_TRUE(pump_until([&] { return client->board.cell(20, 10).explored; }));
    }

    QRgb pixel(int column, int row, int dx, int dy) const
    {
        const Cell& c = client->board.cell(column, row);
        return window->picture().snapshot().pixel(c.x + dx, c.y + dy);
    }
    std::string cell_text() const
    {
        return window->status_line()->findChild<QLabel*>("cell")->text().toStdString();
    }

    const std::int32_t side = 2;
    Board source;
};

TEST_F(Played_window, TheCellUnderThePointerIsDescribed)
{
    const Point base = client->board.cell(20, 10).centre();
    send_mouse(window->view(), QEvent::MouseMove, Qt::NoButton, QPoint(base.x, base.y));
    EXPECT_EQ(cell_text(), "White (Ann), yours: 55 troops, base 100%, height 0");
    const Point far = client->board.cell(50, 25).centre();
    send_mouse(window->view(), QEvent::MouseMove, Qt::NoButton, QPoint(far.x, far.y));
    EXPECT_EQ(cell_text(), "Unexplored");
}

TEST_F(Played_window, OutlineEdgesHeldCellsInTheirColourAndOffLeavesThePictureAsItWas)
{
    const QImage before = window->picture().snapshot();
    const Colour white = side_colours[static_cast<std::size_t>(side)];
    // Just inside the top edge of the held cell with hardly a disc.
    EXPECT_NE(pixel(21, 10, 12, 1), qRgb(white.red, white.green, white.blue));
    window->set_outline(true);
    EXPECT_TRUE(load_window_choices().outline_cells);
    EXPECT_EQ(pixel(21, 10, 12, 1), qRgb(white.red, white.green, white.blue));
    EXPECT_EQ(pixel(21, 10, 12, 2), qRgb(white.red, white.green, white.blue));
    // A cell nobody holds keeps its terrain there.
    EXPECT_EQ(pixel(22, 11, 12, 1), before.pixel(client->board.cell(22, 11).x + 12, client->board.cell(22, 11).y + 1));
    window->set_outline(false);
    EXPECT_FALSE(load_window_choices().outline_cells);
    EXPECT_TRUE(window->picture().snapshot() == before);
}

TEST_F(Played_window, AWonGameRevealsTheBoardAndShowsTheScore)
{
    const QRgb grey = qRgb(unexplored_grey.red, unexplored_grey.green, unexplored_grey.blue);
    EXPECT_EQ(pixel(50, 25, 3, 12), grey);
    server.send(protocol::encode_game_clock(125));
    source.cell(20, 10).troops = 60;
    source.cell(20, 10).changed = true;
    server.send_changes(source);
    server.send(protocol::encode_game_over(side));
    ASSERT_TRUE(pump_until([&] { return window->score_screen()->isVisible(); }));
    EXPECT_NE(pixel(50, 25, 3, 12), grey);
    const Colour red = side_colours[0];
    EXPECT_EQ(pixel(50, 25, 12, 12), qRgb(red.red, red.green, red.blue));
    const std::string winner = window->score_screen()->findChild<QLabel*>("winner")->text().toStdString();
    EXPECT_EQ(winner, "White (Ann) wins: you won!");
    EXPECT_EQ(window->score_screen()->findChild<QLabel*>("best")->text().toStdString().rfind("Your best moment: 2 cells", 0),
              0u);
    // The next board is a new game: back under the fog, the score put away.
    server.send_board(source);
    ASSERT_TRUE(pump_until([&] { return !window->score_screen()->isVisible(); }));
    ASSERT_TRUE(pump_until([&] { return pixel(50, 25, 3, 12) == grey; }));
}

TEST(First_start, TheNameIsAskedOnlyWithoutAHostOrAName)
{
    ensure_application();
    QSettings("hexmarch", "hexmarch").clear();
    for (const bool ask : {false, true}) {
        for (const std::string name : {"", "Zed"}) {
            bool asked = false;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    asked = asked || modal->objectName() == "welcome";
                    static_cast<QDialog*>(modal)->reject();
                }
            });
            look.start(5);
            Main_window window(Main_window::Start{nullptr, ask, name});
            window.show();
            pump_until([] { return false; }, 300);
            EXPECT_EQ(asked, ask && name.empty()) << ask << " " << name;
        }
    }
}

}  // namespace
