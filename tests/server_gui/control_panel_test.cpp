// The control panel window on Qt's offscreen platform, over an in-process
// server on a port the system chooses.

#include "common/exception.h"
#include "server/computer_players.h"
#include "server/qt/control.h"
#include "server/qt/control_panel.h"
#include "server/server.h"
#include "tests/support/server_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "tests/server_gui/test_application.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <thread>

namespace hexmarch::testing {
namespace {

// Called before a widget is made, by the fixture and by the test that has no fixture, because Qt
// widgets need an existing QApplication.
QApplication& application() { return hexmarch::testing::test_application(); }

// Puts a real panel over a real server whose update loop is off, so game time moves only when a
// test calls update_pass. Clicks and keys act at once on the test's thread; what the server's
// threads report arrives through Qt's events and has to be waited for with settles.
class Control_panel_window : public ::testing::Test {
protected:
    Control_panel_window()
    {
        application();
        panel = std::make_unique<Control_panel>(server);
        panel->open_panel();
        // Connected before the panel is shown, so that no result is missed. The list also shows a
        // dialog that finished twice or not at all, which a single last value would hide.
        QObject::connect(panel.get(), &QDialog::finished, [this](int result) { finished_with.push_back(result); });
        panel->show();
    }
    ~Control_panel_window() override
    {
        // The server's threads show on the panel until they have ended.
        server.close();
    }

    // Controls are found by object name, which is the id in decimal. A child of another type
    // counts as missing too. A miss is recorded as a failure and the null still goes back to the
    // caller, so the test goes on.
    template <class Widget = QWidget>
    Widget* control(int id)
    {
        auto* widget = panel->findChild<Widget*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }

    // sendEvent delivers before it returns and needs no focus on the target. A key the target
    // ignores travels on to its parent, which is how a key pressed on a check box can reach the
    // dialog.
    void press(QWidget* target, int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }

    // The results the dialog finished with.
    std::vector<int> results()
    {
        return finished_with;
    }

    // Calls queued for the panel by other threads run only while this thread processes events, so
    // each try does that first. Waiting without it would never see the label change.
    bool settles(const std::function<bool()>& condition)
    {
        return eventually([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }

    Error_box_recorder boxes;
    Seeded_random seeded;
    // Each draw gives the highest value. While this source is in use, a start with a connected
    // client finds no place for its base and fails.
    Scripted_random all_water{{max_draw}};
    // The server keeps using this one object; a test changes what lies behind it with use(), in
    // the middle of a game if need be. It begins with the seeded source.
    Switchable_random random{seeded};
    // Declared after the random sources it draws from and before the panel that refers to it.
    // Members are destroyed in reverse order, so the panel goes first and the sources last.
    Server server{random, Server_settings{.port = 0, .run_update_loop = false}};
    std::unique_ptr<Control_panel> panel;
    // Exit through the default button gives 1, closing the window gives 0.
    std::vector<int> finished_with;
};

TEST_F(Control_panel_window, OpensWithTheDefaultsInTheDialogsOrder)
{
    EXPECT_EQ(panel->windowTitle(), "Hexmarch Server Control Panel");
    struct Check {
        int id;
        const char* text;
        bool checked;
    };
    for (const Check& check : {Check{1004, "Explore", true}, Check{1010, "Attrition", true},
                               Check{1011, "Disrupt", false}, Check{1012, "Hide Enemy Vectors", true},
                               Check{1013, "Group Bases", true}}) {
        auto* box = control<QCheckBox>(check.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), check.text);
        EXPECT_EQ(box->isChecked(), check.checked) << check.text;
    }
    EXPECT_EQ(control<QSpinBox>(1008)->value(), 2);
    // 1007 is the edit field inside spin box 1008, so both have to show the same number.
    EXPECT_EQ(control<QLineEdit>(1007)->text(), "2");
    EXPECT_EQ(control<QLabel>(1000)->text(), "0");
    EXPECT_EQ(control<QLabel>(1003)->text(), "Stopped");
    EXPECT_EQ(control<QPushButton>(1)->text(), "Exit");
    EXPECT_TRUE(control<QPushButton>(1)->isDefault());
    EXPECT_TRUE(control<QPushButton>(1001)->isEnabled());
    EXPECT_FALSE(control<QPushButton>(1002)->isEnabled());
    EXPECT_FALSE(server.running());

    // Tab order: the dialog's order of controls that take the focus, then
    // ours (Add bot is disabled: this panel can start no computer players).
    std::vector<QString> order;
    QWidget* widget = control(1);
    // Ten controls take the focus, and the eleventh step has to be back at Exit, which proves that
    // the chain closes. Stop (1002) is left out because it is disabled while no game runs.
    for (int step = 0; step < 11; ++step) {
        order.push_back(widget->objectName());
        widget = widget->nextInFocusChain();
        // A spin box's field ("1007" for the bases) comes with its box.
        while (widget->focusPolicy() == Qt::NoFocus || qobject_cast<QSpinBox*>(widget->parentWidget()) != nullptr ||
               !widget->isEnabled())
            widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, (std::vector<QString>{"1", "1001", "1004", "1008", "1010", "1011", "1012", "1013", "time-limit",
                                           "bot-level", "1"}));
}

TEST_F(Control_panel_window, NumberOfBasesStaysFromOneToNineAndTakesNoTyping)
{
    auto* bases = control<QSpinBox>(1008);
    EXPECT_EQ(bases->minimum(), 1);
    EXPECT_EQ(bases->maximum(), 9);
    // From the default 2, seven steps reach 9; the other five push against the limit and must
    // neither pass it nor wrap round to 1.
    for (int step = 0; step < 12; ++step)
        press(bases, Qt::Key_Up);
    EXPECT_EQ(bases->value(), 9);
    for (int step = 0; step < 12; ++step)
        press(bases, Qt::Key_Down);
    EXPECT_EQ(bases->value(), 1);
    // 7 lies within the range, so a field that accepted typing would take it; the value staying at
    // 1 shows that the key itself is refused.
    press(control(1007), Qt::Key_7, "7");
    EXPECT_EQ(bases->value(), 1);
}

TEST_F(Control_panel_window, StartAndStopSwitchTheGameAndEachOther)
{
    control<QPushButton>(1001)->click();
    EXPECT_TRUE(server.running());
    EXPECT_EQ(control<QLabel>(1003)->text(), "Running");
    EXPECT_FALSE(control(1001)->isEnabled());
    EXPECT_TRUE(control(1002)->isEnabled());
    control<QPushButton>(1002)->click();
    EXPECT_FALSE(server.running());
    EXPECT_EQ(control<QLabel>(1003)->text(), "Stopped");
    EXPECT_TRUE(control(1001)->isEnabled());
    EXPECT_FALSE(control(1002)->isEnabled());
}

TEST_F(Control_panel_window, PAndThePauseKeyPauseAndResumeARunningGame)
{
    // With no game running the key must change neither the state nor the status text.
    press(panel.get(), Qt::Key_P, "p");
    EXPECT_FALSE(server.paused());
    EXPECT_EQ(control<QLabel>(1003)->text(), "Stopped");
    control<QPushButton>(1001)->click();
    // From a check box too: it has no use for the key.
    press(control(1004), Qt::Key_P, "p");
    EXPECT_TRUE(server.paused());
    EXPECT_EQ(control<QLabel>(1003)->text(), "Paused");
    EXPECT_TRUE(control(1002)->isEnabled());
    press(panel.get(), Qt::Key_Pause);
    EXPECT_FALSE(server.paused());
    EXPECT_EQ(control<QLabel>(1003)->text(), "Running");
    // Stop is pressed on a paused game here: it has to clear the pause as well, or the state would
    // outlast the game.
    press(panel.get(), Qt::Key_P, "p");
    control<QPushButton>(1002)->click();
    EXPECT_FALSE(server.paused());
    EXPECT_EQ(control<QLabel>(1003)->text(), "Stopped");
}

TEST_F(Control_panel_window, StartUsesTheOptionsAsTheyAreThen)
{
    Scripted_client client(server.port());
    ASSERT_EQ(client.join(), 0);
    // Bases go to connected sides only, so the server has to count this client before Start is
    // pressed.
    ASSERT_TRUE(counts(server, 1));
    control<QCheckBox>(1004)->setChecked(false);
    control<QSpinBox>(1008)->setValue(5);
    control<QPushButton>(1001)->click();
    const auto board = client.next_message();
    ASSERT_TRUE(board);
    // The first figure is the Explore box just cleared, the second is Hide Enemy Vectors, still
    // checked by default.
    EXPECT_EQ(board->header, "0 1");
    int bases = 0;
    for (const Wire_cell& cell : board->cells)
        bases += cell.is_base;
    // With a single side on the board, the sum over all cells is that side's number of bases.
    EXPECT_EQ(bases, 5);
}

TEST_F(Control_panel_window, StartThatCannotPlaceABaseLeavesTheGameStopped)
{
    // The client is needed for the failure: without a connected side the start has no base to
    // place and would succeed.
    Scripted_client client(server.port());
    ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(counts(server, 1));
    random.use(all_water);
    control<QPushButton>(1001)->click();
    EXPECT_TRUE(boxes.saw("Could not position base"));
    EXPECT_FALSE(server.running());
    EXPECT_EQ(control<QLabel>(1003)->text(), "Stopped");
    EXPECT_TRUE(control(1001)->isEnabled());
    EXPECT_FALSE(control(1002)->isEnabled());
    random.use(seeded);
    control<QPushButton>(1001)->click();
    // The first word the client reads belongs to the second start, so the failed one sent it
    // nothing.
    EXPECT_EQ(client.next_word(), protocol::new_board_word);
}

TEST_F(Control_panel_window, EnterExitsAndEscapeDoesNothing)
{
    Scripted_client client(server.port());
    ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(counts(server, 1));
    press(panel.get(), Qt::Key_Escape);
    // Lets anything Escape may have queued run before the checks, so that a delayed close would be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(results().empty());

    // From a check box too: the key goes on to the dialog's default button.
    press(control(1004), Qt::Key_Return);
    EXPECT_EQ(results(), std::vector<int>{1});
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(client.next_word(), protocol::shut_down_word);
}

TEST_F(Control_panel_window, ClosingTheWindowExits)
{
    Scripted_client client(server.port());
    ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(counts(server, 1));
    ASSERT_TRUE(server.start_game({}));
    panel->close();
    // 0 rather than the 1 of the Exit button, yet the game ends the same way and the client is
    // told.
    EXPECT_EQ(results(), std::vector<int>{0});
    EXPECT_FALSE(server.running());
    EXPECT_EQ(client.next_word(), protocol::new_board_word);
    EXPECT_EQ(client.next_word(), protocol::shut_down_word);
}

TEST_F(Control_panel_window, PlayerCountIsSetFromTheServersThreads)
{
    auto* count = control<QLabel>(1000);
    {
        Scripted_client client(server.port());
        ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(counts(server, 1));
        EXPECT_TRUE(settles([&] { return count->text() == "1"; }));
        client.send(protocol::encode_disconnect());
        EXPECT_TRUE(settles([&] { return count->text() == "0"; }));
    }
    // Another thread never waits for the window.
    std::thread([this] { panel->show_player_count(4); }).join();
    // Still the old number: the new one is only queued, and it appears once settles processes the
    // events.
    EXPECT_EQ(count->text(), "0");
    EXPECT_TRUE(settles([&] { return count->text() == "4"; }));
}

TEST_F(Control_panel_window, AWinShowsTheWinnerAndStopsTheGameUntilTheNextStart)
{
    auto* winner = control<QLabel>(1014);
    EXPECT_EQ(winner->text(), "");
    Scripted_client ann(server.port());
    ASSERT_EQ(ann.join("Ann"), 0);
    Scripted_client bob(server.port());
    ASSERT_EQ(bob.join("Bob"), 1);
    ASSERT_TRUE(counts(server, 2));
    control<QPushButton>(1001)->click();
    ASSERT_TRUE(server.running());
    std::uint32_t now = 1000;
    // The first pass only sets the time that ticks are measured from; the second, one period
    // later, is the first tick.
    server.update_pass(now);
    server.update_pass(now += tick_period_ms);
    // Bob loses everything he holds.
    server.inspect([](Board& board, const auto&) {
        // The cells keep their owner but hold neither troops nor a base. The next tick has to see
        // that side 1 is beaten and end the game by itself.
        for (Cell& cell : board.cells)
            if (cell.owner == 1) {
                cell.troops = 0;
                cell.is_base = 0;
            }
    });
    server.update_pass(now += tick_period_ms);
    EXPECT_FALSE(server.running());
    // The line is made of the colour of slot 0 and the name that client joined with.
    EXPECT_TRUE(settles([&] { return winner->text() == "Red (Ann) won the last game"; }));
    EXPECT_EQ(control<QLabel>(1003)->text(), "Stopped");
    EXPECT_TRUE(control(1001)->isEnabled());
    EXPECT_FALSE(control(1002)->isEnabled());

    control<QPushButton>(1001)->click();
    EXPECT_TRUE(server.running());
    // Start clears the line before the click returns, so no wait is needed.
    EXPECT_EQ(winner->text(), "");
}

TEST_F(Control_panel_window, TheTimeLimitEndsTheGameAndThePanelSaysSo)
{
    auto* limit = panel->findChild<QSpinBox*>("time-limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->value(), 30);
    EXPECT_EQ(limit->minimum(), 0);
    // The limit is in minutes; the smallest one above 0 keeps the loop below short.
    limit->setValue(1);
    Scripted_client ann(server.port());
    ASSERT_EQ(ann.join("Ann"), 0);
    Scripted_client bob(server.port());
    ASSERT_EQ(bob.join("Bob"), 1);
    ASSERT_TRUE(counts(server, 2));
    control<QPushButton>(1001)->click();
    // A minute of game time on the fake clock; both still hold their bases.
    std::uint32_t now = 1000;
    server.update_pass(now);
    // At 400 ms a tick, 150 ticks make 60,000 ms, just the one minute of the limit. The bound also
    // ends the loop if the game never stops.
    for (int tick = 0; tick < 150 && server.running(); ++tick)
        server.update_pass(now += tick_period_ms);
    EXPECT_FALSE(server.running());
    auto* winner = control<QLabel>(1014);
    // Only the ending is compared, so the test does not depend on which side the seeded board
    // favours.
    EXPECT_TRUE(settles([&] { return winner->text().endsWith("won at time limit"); })) << winner->text().toStdString();
    EXPECT_FALSE(winner->toolTip().isEmpty());
    EXPECT_EQ(control<QLabel>(1003)->text(), "Stopped");
}

// Stands in for the programs the server starts.
class Recorded_bots : public Computer_players {
public:
    bool add(int level, std::string& name, std::string& problem) override
    {
        // Noted before the refusal is looked at, so a refused request is in the list as well.
        levels.push_back(level);
        if (refuse) {
            problem = "cannot find hexmarch-bot beside the server or on PATH";
            return false;
        }
        name = "Bot";
        return true;
    }
    int running() override { return static_cast<int>(levels.size()); }

    std::vector<int> levels;
    bool refuse = false;
};

TEST_F(Control_panel_window, AddBotStartsAComputerPlayerOfTheChosenLevel)
{
    auto* add = panel->findChild<QPushButton*>("add-bot");
    auto* level = panel->findChild<QComboBox*>("bot-level");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(add->isEnabled()) << "nothing to start them with yet";
    EXPECT_EQ(level->currentText(), "Beginner");
    Recorded_bots bots;
    // Add bot stays disabled until the panel has something to start the players with; this call
    // has to enable it at once.
    panel->use_computer_players(&bots);
    ASSERT_TRUE(add->isEnabled());
    add->click();
    level->setCurrentText("Hard");
    add->click();
    // The panel passes the level as a number: Beginner is 0 and Hard is 3. The second click must
    // use the choice made after the first.
    EXPECT_EQ(bots.levels, (std::vector<int>{0, 3}));
    EXPECT_TRUE(boxes.all().empty());

    bots.refuse = true;
    add->click();
    // The box joins the panel's own words and the problem text that add filled in, so the user
    // sees the reason.
    EXPECT_TRUE(boxes.saw("Could not start a computer player: cannot find hexmarch-bot"));
}

// An empty widget has no child for id 1001, so binding has to throw instead of leaving the control
// unbound. The module is the source file that reports the error, not this test.
TEST(Control, MissingControlIsReported)
{
    application();
    QWidget empty;
    Control missing(1001);
    try {
        Control::bind_all({&missing}, &empty);
        FAIL() << "no exception";
    } catch (const Win_exception& error) {
        EXPECT_EQ(error.message, "Could not obtain control handle");
        EXPECT_EQ(error.module, "server/qt/control.cpp");
    }
}

}  // namespace
}  // namespace hexmarch::testing
