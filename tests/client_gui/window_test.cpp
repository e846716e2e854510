// The client's window on Qt's offscreen platform, against a server played
// by the test: input through the real widget, menus, About box, the board
// picture, closing, Exit, termination signals and a failed start.

#include "client/client.h"
#include "client/qt/about_box.h"
#include "client/qt/board_view.h"
#include "client/qt/client_program.h"
#include "client/qt/main_window.h"
#include "client/qt/side_panel.h"
#include "gui/termination_signals.h"
#include "tests/client_gui/gui_test_support.h"
#include "tests/client_gui/window_on_server.h"
#include "tests/support/raw_peer.h"
#include "tests/support/scripted_server.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <functional>
#include <future>
#include <memory>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

// Constructing the base connects a shown window to the scripted server, SetUp completes the join,
// and a test body then drives the widget and reads what reached the server. The server's lines are
// read strictly in order, so a stray one makes the next comparison fail; the tests use that to
// prove that an input sent nothing. Inheritance is protected, which still lets the TEST_F classes
// reach server, client, window and boxes.
class Client_window : public ::testing::Test, protected Window_on_server {
protected:
    void SetUp() override
    {
        // join returns once the client's board holds this side, so the connect exchange is over
        // and the next line a test reads comes from its own input. An ASSERT failing inside join
        // leaves only join, but googletest skips the test body after a fatal failure in SetUp.
        join(side);
        source.explore = false;
    }

    QWidget* view() const { return window->view(); }

    // Inside the class this name hides the free function of the same name, so the call is fully
    // qualified; unqualified lookup would stop at this member, whose parameters do not fit. The
    // same holds for click and type.
    void send_mouse(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        hexmarch::testing::send_mouse(view(), type, button, at, modifiers);
    }
    void click(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        hexmarch::testing::click(view(), button, at, modifiers);
    }
    void move_to(QPoint at) { send_mouse(QEvent::MouseMove, Qt::NoButton, at); }
    void type(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = {})
    {
        hexmarch::testing::type(view(), key, text, modifiers);
    }

    // Samples a point 12 pixels right of and below the cell's own position, in the stored picture
    // and not on the widget. The position comes from the client's board, not from source.
    QRgb picture_pixel(int column, int row) const
    {
        const Cell& c = client->board.cell(column, row);
        return window->picture().snapshot().pixel(c.x + 12, c.y + 12);
    }

    const std::int32_t side = 2;
    // Edits here reach the client only when a test sends the board or its changes.
    Board source;  // the server's board
};

TEST_F(Client_window, PressesSendTheButtonAndThePressPosition)
{
    click(Qt::LeftButton, QPoint(130, 250), Qt::NoModifier);
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_left, 130, 250));
    // Shift changes the button code, not the position: the same point goes out as
    // button_shift_left.
    click(Qt::LeftButton, QPoint(130, 250), Qt::ShiftModifier);
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_shift_left, 130, 250));
    click(Qt::RightButton, QPoint(130, 250), Qt::NoModifier);
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_right, 130, 250));

    // A double click as the platform delivers it is two presses.
    send_mouse(QEvent::MouseButtonPress, Qt::LeftButton, {300, 200});
    send_mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {300, 200});
    // Qt delivers the second press of a double click as its own event type, so handling plain
    // presses alone would lose it. Two button_left lines at 300, 200 are expected below.
    send_mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, {300, 200});
    send_mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {300, 200});
    // The middle button sends nothing.
    click(Qt::MiddleButton, QPoint(5, 5), Qt::NoModifier);
    // This click is the marker for the silent middle button: the third line read below must be
    // this one, so anything sent for 5, 5 would show up in its place.
    click(Qt::RightButton, QPoint(990, 680), Qt::NoModifier);
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_left, 300, 200));
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_left, 300, 200));
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_right, 990, 680));
}

TEST_F(Client_window, TypedCharactersSendTheirCodeAndTheLastPointerPosition)
{
    type(Qt::Key_X, "x");
    // 120 is the character code of "x"; the position is 0, 0 as no move has been seen yet.
    EXPECT_EQ(server.command_line(), protocol::encode_key(120, 0, 0));  // before the pointer ever moved

    move_to({40, 60});
    type(Qt::Key_A, "A", Qt::ShiftModifier);
    EXPECT_EQ(server.command_line(), protocol::encode_key(protocol::key_attack, 40, 60));
    // Upper and lower case give the same code: "A" with Shift and plain "a" both arrive as
    // key_attack.
    type(Qt::Key_A, "a");
    EXPECT_EQ(server.command_line(), protocol::encode_key(protocol::key_attack, 40, 60));
    type(Qt::Key_1, "1");
    EXPECT_EQ(server.command_line(), protocol::encode_key(49, 40, 60));
    type(Qt::Key_Return, "\r");
    EXPECT_EQ(server.command_line(), protocol::encode_key(13, 40, 60));
    // Qt normally uses Tab to move the focus, so this checks that the board gets it as a
    // character, code 9.
    type(Qt::Key_Tab, "\t");
    EXPECT_EQ(server.command_line(), protocol::encode_key(9, 40, 60));

    // Keys that type nothing send nothing; the next line is the marker's.
    type(Qt::Key_Shift, "", Qt::ShiftModifier);
    type(Qt::Key_F1, "");
    type(Qt::Key_Left, "");
    // Alt+s and Alt+a are shortcuts: they must not scuttle or attack.
    type(Qt::Key_S, "s", Qt::AltModifier);
    type(Qt::Key_A, "a", Qt::AltModifier);
    // The move gives the marker its own position: a line leaked by one of the keys above would
    // carry 40, 60 and be read before 109 at 500, 400.
    move_to({500, 400});
    type(Qt::Key_M, "m");
    EXPECT_EQ(server.command_line(), protocol::encode_key(109, 500, 400));
}

TEST_F(Client_window, TitleMenusAndTheBoardAtTheTopLeftWhateverTheWindowSize)
{
    EXPECT_EQ(window->windowTitle(), "Hexmarch");
    EXPECT_FALSE(window->windowIcon().isNull());
    const QList<QAction*> menus = window->menuBar()->actions();
    // Fatal on purpose, since the menus are indexed right after; the same goes for the entry
    // counts below.
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Game");
    EXPECT_EQ(menus[2]->text(), "&View");
    EXPECT_EQ(menus[3]->text(), "&Help");
    ASSERT_EQ(menus[0]->menu()->actions().size(), 1);
    EXPECT_EQ(menus[0]->menu()->actions()[0]->text(), "E&xit");
    EXPECT_EQ(menus[0]->menu()->actions()[0]->shortcut(), QKeySequence("Ctrl+Q"));
    ASSERT_EQ(menus[3]->menu()->actions().size(), 2);
    EXPECT_EQ(menus[3]->menu()->actions()[0]->text(), "&How to play");
    EXPECT_EQ(menus[3]->menu()->actions()[1]->text(), "&About ...");

    EXPECT_EQ(view()->size(), QSize(997, 685));
    const QPoint corner = view()->mapTo(window.get(), QPoint(0, 0));
    EXPECT_EQ(corner.x(), 0);
    // QRect's bottom() is the last row inside the rectangle, so the first row below the menu bar
    // is one further.
    EXPECT_EQ(corner.y(), window->menuBar()->geometry().bottom() + 1);

    // At a fixed zoom the board keeps its size.
    window->set_zoom_to_window(false);
    // The side panel's width is added so that the view itself can reach 1300. The new layout
    // arrives through events, hence the wait.
    window->resize(1300 + window->side_panel()->width(), 950);
    ASSERT_TRUE(pump_until([&] { return view()->width() >= 1300; }));
    const QImage shown = view()->grab().toImage();
    // Before any board every cell is grey; beyond the board the window colour.
    EXPECT_EQ(shown.pixel(12, 12), qRgb(128, 128, 128));
    EXPECT_EQ(shown.pixel(1200, 800), view()->palette().color(QPalette::Window).rgb());
    // The last pixel of the 997 by 685 area, at 996, 684, already shows the window colour, not a
    // grey cell.
    EXPECT_EQ(shown.pixel(996, 684), view()->palette().color(QPalette::Window).rgb());

    // Presses beyond the board still go out, at their window position.
    click(Qt::LeftButton, QPoint(1200, 800), Qt::NoModifier);
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_left, 1200, 800));
}

// Triggers the second Help entry and looks for the box among the top-level widgets, because it has
// no parent to search from. The visibility test passes over an earlier box that is closed but not
// yet destroyed. Returns null if none is showing.
About_box* open_about_box(Main_window& window)
{
    window.menuBar()->actions()[3]->menu()->actions()[1]->trigger();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<About_box*>(widget); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

TEST_F(Client_window, AboutBoxClosesOnlyWithOkOrEnterAndLeavesTheBoardWorking)
{
    // QPointer turns null when the box is destroyed, so the waits below can accept either a hidden
    // box or a deleted one.
    QPointer<About_box> box = open_about_box(*window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "About");
    EXPECT_EQ(box->parentWidget(), nullptr);
    bool has_text = false;
    for (QLabel* label : box->findChildren<QLabel*>())
        has_text = has_text || label->text() == "Hexmarch Client Version 1.0";
    EXPECT_TRUE(has_text);
    // The children are found by object name: "2" is the icon label and "1" the OK button.
    auto* icon = box->findChild<QLabel*>("2");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    auto* ok = box->findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());

    hexmarch::testing::type(box, Qt::Key_Escape, "\x1b");
    box->close();
    // Lets anything queued by Escape or close() run before the box is checked to be still open.
    QApplication::processEvents();
    EXPECT_TRUE(box->isVisible());

    // Nothing is modal: the board still takes the player's presses and keys.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window->isEnabled());
    click(Qt::RightButton, QPoint(60, 70), Qt::NoModifier);
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_right, 60, 70));
    // ... and still paints a new board.
    server.send_board(source);
    // The cell was grey before any board came, so green proves that the new board was painted
    // while the box was open.
    EXPECT_TRUE(pump_until([&] { return picture_pixel(10, 5) == qRgb(0, 225, 0); }));

    hexmarch::testing::click(ok, Qt::LeftButton, ok->rect().center());
    EXPECT_TRUE(pump_until([&] { return box.isNull() || !box->isVisible(); }));

    QPointer<About_box> second = open_about_box(*window);
    ASSERT_NE(second, nullptr);
    // The key goes to the box itself, not to the OK button.
    hexmarch::testing::type(second, Qt::Key_Return, "\r");
    EXPECT_TRUE(pump_until([&] { return second.isNull() || !second->isVisible(); }));
}

TEST_F(Client_window, NewBoardRepaintsThePictureAndUpdatesRedrawTheirCells)
{
    // Heights pick the colours checked below: 0 gives green, 100 brown and, after the update, -50
    // blue. Cell 30, 20 is left as built and shows the same green as height 0.
    source.cell(10, 5).height = 0;
    source.cell(11, 5).height = 100;
    server.send_board(source);
    ASSERT_TRUE(pump_until([&] { return picture_pixel(10, 5) == qRgb(0, 225, 0); }));
    EXPECT_EQ(picture_pixel(11, 5), qRgb(112, 67, 0));
    EXPECT_EQ(picture_pixel(30, 20), qRgb(0, 225, 0));

    // Drops earlier change marks, so that cell 10, 5, marked by hand below, is the one to update.
    source.clear_changes();
    source.cell(10, 5).height = -50;
    source.cell(10, 5).changed = true;
    server.send_changes(source);
    ASSERT_TRUE(pump_until([&] { return picture_pixel(10, 5) == qRgb(0, 0, 146); }));
    // The widget shows what the picture holds.
    const Cell& c = client->board.cell(10, 5);
    // The same coordinates work on the widget because the board is drawn from its top left corner
    // at its own size.
    EXPECT_EQ(view()->grab().toImage().pixel(c.x + 12, c.y + 12), qRgb(0, 0, 146));
}

TEST_F(Client_window, LostServerShowsTheBoxAndTheWindowStaysWithItsBoardUntilClosed)
{
    source.cell(10, 5).height = 100;
    server.send_board(source);
    ASSERT_TRUE(pump_until([&] { return picture_pixel(10, 5) == qRgb(112, 67, 0); }));

    // Ends just one of the connections; the command connection must survive, as "disconnect" is
    // still read from it after the window closes.
    server.back.close_connection();
    ASSERT_TRUE(pump_until([&] { return !boxes.shown().empty(); }));
    EXPECT_NE(boxes.shown()[0].find("Lost socket IO stream"), std::string::npos);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(picture_pixel(10, 5), qRgb(112, 67, 0));

    window->close();
    EXPECT_EQ(server.word(), protocol::disconnect_word);
    EXPECT_TRUE(server.command_ends_silently());
}

TEST_F(Client_window, ClosingSendsDisconnectAndEndsTheEventLoopEvenWithAnAboutBoxOpen)
{
    QPointer<About_box> box = open_about_box(*window);
    // The close runs from inside the loop, and run_event_loop fails if its ten-second safety timer
    // has to end it. The About box is still an open top-level window, so waiting for the last
    // window to close would not be enough.
    run_event_loop([&] { window->close(); });
    // If the box is already gone the QPointer is null and the delete does nothing.
    delete box;
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(server.word(), protocol::disconnect_word);
    EXPECT_TRUE(server.command_ends_silently());
}

TEST_F(Client_window, ExitEndsTheEventLoopWithoutDisconnect)
{
    run_event_loop([&] { window->menuBar()->actions()[0]->menu()->actions()[0]->trigger(); });
    // The window goes before the client it was built on. The fixture's destructor resets both
    // again, which does nothing on empty pointers.
    window.reset();
    client.reset();
    // Contrast with closing the window: the connection must end with no "disconnect" word before
    // it.
    EXPECT_TRUE(server.command_ends_silently());
}

TEST_F(Client_window, TerminationSignalClosesTheWindowAsItsCloseButtonDoes)
{
    on_termination_signal(close_client_windows);
    // Raised from within the loop, so the closing it causes must also end that loop.
    run_event_loop([] { std::raise(SIGTERM); });
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(server.word(), protocol::disconnect_word);
}

// However the window is closed, while the server took the connection and
// never answers "connect".
TEST(Client_window_unanswered, ClosesAtOnceAndTakesClicksMeanwhile)
{
    ensure_application();
    Box_recorder boxes;
    const struct {
        const char* how;
        std::function<void(Main_window&)> close;
    } ways[] = {
        {"close button", [](Main_window& window) { window.close(); }},
        {"Exit", [](Main_window& window) { window.menuBar()->actions()[0]->menu()->actions()[0]->trigger(); }},
        {"termination signal", [](Main_window&) { std::raise(SIGTERM); }},
    };
    // Installed once, before the loop, though only the third way raises the signal.
    on_termination_signal(close_client_windows);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        Scripted_server server;
        auto client = std::make_unique<Client>(server.port());
        client->server_host = "127.0.0.1";
        auto window = std::make_unique<Main_window>(*client);
        client->start_server_link();
        server.accept_client();
        window->show();
        // The word is awaited on another thread because sending "connect" needs this thread to
        // keep pumping events. Once the first word is in, the other three are read here without
        // pumping.
        auto heard = std::async(std::launch::async, [&] { return server.word(); });
        ASSERT_TRUE(pump_until([&] { return heard.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        ASSERT_EQ(heard.get(), protocol::one_connection_word);
        ASSERT_EQ(server.word(), protocol::compact_boards_word);
        ASSERT_EQ(server.word(), protocol::seat_wanted_word);
        ASSERT_EQ(server.word(), protocol::connect_word);

        // The window thread is free: a click goes through the widget at once.
        hexmarch::testing::click(window->view(), Qt::LeftButton, {100, 100});
        // The time covers the closing, the end of the loop and the destruction of window and
        // client, so a teardown that waited for the missing answer would break the one-second
        // limit.
        const auto began = std::chrono::steady_clock::now();
        run_event_loop([&] { way.close(*window); });
        window.reset();
        client.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    }
    // The recorder outlives the loop, so this covers all three ways of closing.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(Client_start, NoServerShowsTheConnectionErrorAndNeverShowsTheWindow)
{
    ensure_application();
    Box_recorder boxes;
    Refusing_port nobody;
    bool window_shown = false;
    // Watch for a window being shown while the start-up runs.
    QTimer watch;
    // The timer fires while run_client handles events, and the flag stays set once a visible
    // Main_window is seen, so a window that appeared and went again can still be caught.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            window_shown = window_shown || (qobject_cast<Main_window*>(widget) && widget->isVisible());
    });
    watch.start(1);
    Command_line line;
    line.host = "127.0.0.1";
    line.host_given = true;
    line.port = nobody.port();
    run_client(line);

    const auto shown = boxes.shown();
    // Fatal, because the text of the first box is read below.
    ASSERT_EQ(shown.size(), 1u);
    const std::string plain = "Is hexmarch-server running on 127.0.0.1? Nothing took the game on port " +
                              std::to_string(nobody.port()) + " there";
    // rfind from position 0 can match only at the very start, so a result of 0 means "begins
    // with". The recorded text is the box's title, a "|" and then its message; the plain sentence
    // must come before the technical details.
    EXPECT_EQ(shown[0].rfind("Tidewar Client|" + plain + "\n\nProblem!\n\nUnable to make connection to remote system\n", 0),
              0u)
        << shown[0];
    const std::string tried = "\nServer: 127.0.0.1, port " + std::to_string(nobody.port()) + "\n";
    EXPECT_NE(shown[0].find(tried), std::string::npos) << shown[0];
    EXPECT_FALSE(window_shown);
    // Not even a hidden main window may be left once run_client has returned.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<Main_window*>(widget), nullptr);
}

}  // namespace
