// The replay window on the offscreen platform: its controls drive the
// player (pause, speed, the slider, the keys), the status line tells the
// replay's time and state, and the score
// screen's chart covers the whole game however it was reached.

#include "client/qt/replay_window.h"
#include "client/qt/score_screen.h"
#include "client/qt/status_line.h"
#include "tests/client_gui/gui_test_support.h"
#include "tests/support/replay_files.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

class Replay_window_test : public ::testing::Test {
protected:
    Replay_window_test()
    {
        ensure_application();
        open(small_replay(), "small.hexreplay");
    }
    void open(std::string bytes, const std::string& name)
    {
        window = std::make_unique<Replay_window>(std::move(bytes), name);
        window->show();
        // The keys are the window's shortcuts, which act in the active window.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    template <class Widget>
    Widget* part(const char* name)
    {
        auto* found = window->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string state() { return part<QLabel>("state")->text().toStdString(); }

    std::unique_ptr<Replay_window> window;
};

TEST_F(Replay_window_test, ControlsDriveThePlayerAndTheStatusLineTellsItsState)
{
    Replay_player& player = window->player();
    auto* pause = part<QPushButton>("pause");
    auto* speed = part<QComboBox>("speed");
    auto* slider = part<QSlider>("position");
    ASSERT_TRUE(pause && speed && slider);
    EXPECT_EQ(slider->maximum(), 200);

    pause->click();
    EXPECT_TRUE(player.paused());
    EXPECT_EQ(pause->text(), "Play");
    EXPECT_EQ(state(), "Replay 0:00 of 0:20, x1, Paused");
    // Paused, nothing moves.
    const std::uint32_t held = player.position_ms();
    QTest::qWait(300);
    EXPECT_EQ(player.position_ms(), held);

    speed->setCurrentIndex(speed->findText("x16"));
    EXPECT_EQ(player.speed(), 16);
    slider->setValue(25);  // 2.5 s: two of Red's cells taken
    EXPECT_EQ(player.position_ms(), 2500u);
    EXPECT_EQ(player.board().cell(11, 20).owner, 2);
    EXPECT_EQ(player.board().cell(12, 20).owner, 0);
    EXPECT_EQ(state(), "Replay 0:02 of 0:20, x16, Paused");

    QTest::keyClick(window.get(), Qt::Key_Home);
    EXPECT_EQ(player.position_ms(), 0u);
    EXPECT_EQ(player.board().cell(11, 20).owner, 0);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    EXPECT_EQ(player.speed(), 8);
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_FALSE(player.paused());
    // At x8 the 20 s go by in under three seconds, and the won game opens
    // the score screen.
    ASSERT_TRUE(pump_until([&] { return window->score_screen()->isVisible(); }, 10000));
    EXPECT_TRUE(player.at_end());
    EXPECT_EQ(state(), "Replay 0:20 of 0:20, x8, White wins");
    EXPECT_EQ(window->score_screen()->findChild<QLabel*>("winner")->text().toStdString().find("White"), 0u);
}

TEST_F(Replay_window_test, TheEndKeyOpensTheScoreWithTheWholeGamesChart)
{
    window->player().set_paused(true);
    QTest::keyClick(window.get(), Qt::Key_End);
    EXPECT_TRUE(window->player().at_end());
    ASSERT_TRUE(pump_until([&] { return window->score_screen()->isVisible(); }, 5000));
    const auto& samples = window->player().history().samples();
    ASSERT_GE(samples.size(), 20u);
    EXPECT_EQ(samples.front().cells[0], 6);
    EXPECT_EQ(samples.back().cells[0], 0);
    EXPECT_EQ(samples.back().cells[2], 12);
    EXPECT_EQ(window->score_screen()->findChild<QLabel*>("length")->text(), "Game length: 0:20");
}

TEST_F(Replay_window_test, ADamagedFileSaysSoInTheStatusLine)
{
    const std::string whole = small_replay();
    open(whole.substr(0, whole.size() - 30), "cut.hexreplay");
    QTest::keyClick(window.get(), Qt::Key_End);
    EXPECT_NE(state().find("the file is damaged at byte"), std::string::npos) << state();
    EXPECT_NE(state().find("plays no further"), std::string::npos) << state();
}

}  // namespace
