#include "client/qt/main_window.h"

#include "client/client.h"
#include "client/qt/about_box.h"
#include "client/qt/board_view.h"
#include "client/qt/game_over_banner.h"
#include "client/qt/how_to_play_box.h"
#include "client/qt/program_icon.h"
#include "client/qt/status_line.h"
#include "common/outermost.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QMetaObject>

namespace hexmarch {

Main_window::Main_window(Client& client) : client(client), board_picture(client.board)
{
    setWindowTitle("Hexmarch");
    setWindowIcon(program_icon());

    board_view = new Board_view(client, board_picture, this);
    setCentralWidget(board_view);
    banner = new Game_over_banner(board_view);
    status = new Status_line(this);
    setStatusBar(status);
    build_menus();
    board_view->setFocus();

    board_picture.on_painted = [view = board_view](QRect rect) {
        QMetaObject::invokeMethod(view, [view, rect] { view->update(rect); }, Qt::QueuedConnection);
    };
    // The grey board until the first one arrives.
    board_picture.draw_board();

    client.board_window = &board_picture;
    client.window = this;

    refresh_status();
    // Often enough for the clock's seconds and a stop to show promptly.
    status_timer.setInterval(200);
    connect(&status_timer, &QTimer::timeout, this,
            [this] { run_guarded(Place::process_message, [this] { refresh_status(); }); });
    status_timer.start();

    // The client area one pixel larger than the board picture each way
    // (not adjustSize, which would keep it within part of the screen).
    resize(sizeHint());
}

Main_window::~Main_window()
{
    client.end_server_link();
    client.board_window = nullptr;
    client.window = nullptr;
}

void Main_window::build_menus()
{
    QMenu* file = menuBar()->addMenu("&File");
    QAction* exit = file->addAction("E&xit", this, [this] {
        exiting = true;
        end_event_loop();
    });
    // The window-wide shortcut wins over the board's typed characters.
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    exit->setShortcutContext(Qt::WindowShortcut);
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&How to play", this, [] { How_to_play_box::open_one(); });
    help->addAction("&About ...", this, [] { About_box::open_one(); });
}

void Main_window::refresh_status()
{
    const Status_facts facts = client.status.facts();
    const Side_count count = count_side(client.board, facts.own_side);
    status->show_texts(status_texts(facts, count, client.server_host, Status_clock::now()), facts.own_side);
    banner->show_text(game_over_text(facts));
}

void Main_window::post_connect()
{
    QMetaObject::invokeMethod(
        this, [this] { run_guarded(Place::process_message, [this] { client.send_connect(); }); },
        Qt::QueuedConnection);
}

void Main_window::post_repaint()
{
    QMetaObject::invokeMethod(
        this, [this] { run_guarded(Place::process_message, [this] { board_picture.draw_board(); }); },
        Qt::QueuedConnection);
}

void Main_window::closeEvent(QCloseEvent* event)
{
    if (!exiting && !stopped) {
        stopped = true;
        run_guarded(Place::process_message, [this] { client.stop_server_link(); });
    }
    event->accept();
    end_event_loop();
}

void Main_window::end_event_loop()
{
    // Not quit(): that closes every window first, which an open About box
    // refuses, and would close this one (sending "disconnect") after Exit.
    QCoreApplication::exit(0);
}

}  // namespace hexmarch
