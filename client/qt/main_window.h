#pragma once
// The client's one window: title "Hexmarch", the menus File / Exit (also
// Ctrl+Q) and Help / How to play, About, the board view as its client area
// and the status line under it. It owns the board picture and is the
// board's window; the server link reaches it through Client_window, whose
// calls it queues into the GUI thread. A timer on the GUI thread refreshes
// the status line and the game-over banner from the client's Game_status.
//
// Closing it (title bar, system menu, a termination signal) runs the
// client's stop_server_link and ends the event loop; Exit ends the loop at
// once, without "disconnect". Destroying it first ends the server-link
// thread, which draws into its picture.

#include "client/client_window.h"
#include "client/qt/board_picture.h"

#include <QMainWindow>
#include <QTimer>

namespace hexmarch {

class Board_view;
class Client;
class Game_over_banner;
class Status_line;

class Main_window : public QMainWindow, public Client_window {
    Q_OBJECT

public:
    explicit Main_window(Client& client);
    ~Main_window() override;

    // Client_window: from the server-link thread.
    void post_connect() override;
    void post_repaint() override;

    Board_view* view() const { return board_view; }
    Status_line* status_line() const { return status; }
    Game_over_banner* game_over_banner() const { return banner; }
    // Shows what the client's Game_status says now (the timer's work).
    void refresh_status();
    const Board_picture& picture() const { return board_picture; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menus();
    void end_event_loop();

    Client& client;
    Board_picture board_picture;
    Board_view* board_view = nullptr;
    Status_line* status = nullptr;
    Game_over_banner* banner = nullptr;
    QTimer status_timer;
    bool stopped = false;  // stop_server_link has run
    bool exiting = false;  // Exit was chosen: leave without "disconnect"
};

}  // namespace hexmarch
