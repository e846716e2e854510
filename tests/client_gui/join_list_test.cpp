// The window's Join a game on the offscreen platform, against the real
// console server holding several games in a network of its own: the list
// of the host given, a game picked from it, its password asked for (a wrong
// one shows "Wrong password"), and a new game opened and started by its
// opener.

#include "client/client.h"
#include "client/qt/game_dialogs.h"
#include "client/qt/main_window.h"
#include "client/qt/status_line.h"
#include "protocol/words.h"
#include "tests/client_gui/gui_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

std::string state_of(const Main_window& window)
{
    return window.status_line()->findChild<QLabel*>("state")->text().toStdString();
}

// Asks the console for its games until one of its lines is wanted.
bool console_lists(Child_process& server, const std::string& wanted)
{
    for (int round = 0; round < 100; ++round) {
        server.write("games\n");
        for (;;) {
            const auto line = server.read_line(std::chrono::milliseconds(500));
            if (!line)
                break;
            if (*line == wanted)
                return true;
        }
        pump_until([] { return false; }, 50);
    }
    return false;
}

// Answers the dialogs that open while Join a game runs: the Join dialog by
// choose (once its list has come), the password box with each of passwords
// in turn.
class Join_answers {
public:
    Join_answers(std::function<void(Join_dialog&, QTreeWidget&)> choose, std::string password)
        : choose(std::move(choose)), password(std::move(password))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start(5);
    }
    bool listed = false;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<Join_dialog*>(modal)) {
            auto* games = dialog->findChild<QTreeWidget*>("games");
            if (games->topLevelItemCount() < 2)
                return;
            listed = true;
            choose(*dialog, *games);
            dialog->accept();
        } else if (auto* box = qobject_cast<QInputDialog*>(modal)) {
            box->setTextValue(QString::fromStdString(password));
            box->accept();
        }
    }
    std::function<void(Join_dialog&, QTreeWidget&)> choose;
    std::string password;
    QTimer timer;
};

TEST(Join_list, TheWindowListsTheGamesAsksForAPasswordAndOpensAGame)
{
    if (rerun_in_private_network())
        return;
    ensure_application();
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--games", "2"});
    server.write("password 2 sesame\n");
    ASSERT_TRUE(server.wait_for_line("set password of game 2"));
    Main_window window(Main_window::Start{nullptr, false, "Tester"});
    window.show();
    const auto pick_second = [](Join_dialog&, QTreeWidget& games) {
        EXPECT_EQ(games.topLevelItem(1)->text(1).toStdString(), "Game-2");
        EXPECT_EQ(games.topLevelItem(1)->text(5).toStdString(), "yes");
        games.setCurrentItem(games.topLevelItem(1));
    };
    {
        Join_answers answers(pick_second, "open");
        window.action("join")->trigger();
        ASSERT_TRUE(answers.listed);
        ASSERT_TRUE(pump_until([&] { return state_of(window) == "Wrong password"; })) << state_of(window);
    }
    {
        Join_answers answers(pick_second, "sesame");
        window.action("join")->trigger();
        ASSERT_TRUE(pump_until([&] { return window.game() != nullptr && window.game()->side_known(); }));
        EXPECT_TRUE(console_lists(server, "game 2 players 1 status Stopped"));
        EXPECT_TRUE(console_lists(server, "game 1 players 0 status Stopped"));
    }
    {
        Join_answers answers(
            [](Join_dialog& dialog, QTreeWidget&) {
                dialog.findChild<QCheckBox*>("open-new")->setChecked(true);
                dialog.findChild<QLineEdit*>("new-name")->setText("Mine");
            },
            "");
        window.action("join")->trigger();
        ASSERT_TRUE(pump_until([&] { return window.game() != nullptr && window.game()->opened_game() == 3; }));
        ASSERT_TRUE(pump_until([&] { return window.game()->side_known(); }));
    }
    // Game 2's seat is free again: the window left it for its own game.
    EXPECT_TRUE(console_lists(server, "game 2 players 0 status Stopped"));
    window.action("start-opened")->trigger();
    EXPECT_TRUE(console_lists(server, "game 3 players 1 status Running"));
    ASSERT_TRUE(pump_until([&] { return state_of(window).starts_with("Running"); })) << state_of(window);
    window.leave_game();
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
