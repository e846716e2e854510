#pragma once
// The client's one window: title "Hexmarch", the menus File / Exit (also
// Ctrl+Q), Game (Play against the computer, Join a game, New game, Leave,
// Settings), View (outline cells by owner, zoom) and Help (How to play,
// About), the board view as its client area with the side panel beside it
// and the status line under it. A game is one session: a Client with the
// picture of its board; the window starts with the client it is given (a
// host on the command line) or with none, and its Game menu replaces the
// session. A timer on the GUI thread refreshes the status line, the side
// panel, the game-over banner and the score screen from the session's
// Game_status, and drives a game this window serves itself (Local_game).
//
// A session that goes ends its server link on a thread of its own (the link
// may be waiting for an error box that this thread must show), and takes its
// picture with it; the window's destructor waits for them all.
//
// Closing it (title bar, system menu, a termination signal) runs the
// client's stop_server_link and ends the event loop; Exit ends the loop at
// once, without "disconnect". Destroying it ends the server links, the
// server and the computer players this window started.

#include "client/client_window.h"
#include "client/qt/board_picture.h"
#include "client/window_choices.h"
#include "client/window_game.h"
#include "game/board.h"

#include <QMainWindow>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QAction;

namespace hexmarch {

class Board_view;
class Client;
struct Join_choice;
class Game_over_banner;
class Local_game;
class Score_screen;
class Side_panel;
class Status_line;

class Main_window : public QMainWindow, private Game_window {
    Q_OBJECT

public:
    struct Start {
        // A game joined already (a host on the command line), or none.
        Client* client = nullptr;
        // Ask for the player's name when none has been chosen.
        bool may_ask_name = false;
        std::string name;  // --name, for the games this window joins
    };

    explicit Main_window(Start start);
    // A window on a game joined already, as a host on the command line gives.
    explicit Main_window(Client& client) : Main_window(Start{&client, false, {}}) {}
    ~Main_window() override;

    Board_view* view() const { return board_view; }
    Status_line* status_line() const { return status; }
    Game_over_banner* game_over_banner() const { return banner; }
    Side_panel* side_panel() const { return panel; }
    Score_screen* score_screen() const { return score; }
    // Shows what the session's Game_status says now (the timer's work).
    void refresh_status();
    const Board_picture& picture() const;
    // The session's client; none between games.
    Client* game() const;
    Local_game* local_game() const { return played.local(); }
    const Window_choices& choices() const { return chosen; }
    QAction* action(const char* name) const;

    // The Game menu's work, also for tests (the dialogs give the values).
    void play_against_computer(const Local_game_setup& setup);
    // game_lines: what chooses the server's game (client/game_choice.h);
    // empty: its first.
    void join_game(const Server_address& server, const std::string& game_lines = {});
    // What Join a game chose: a game of the list (asking for its password
    // when it has one), a new one, or the first.
    void join_chosen(const Join_choice& choice);
    void join_failed(const std::exception_ptr& failure);
    void new_game();
    void leave_game();
    void set_outline(bool on);
    void set_zoom_to_window(bool on);
    void zoom_by(int steps);  // +1 in, -1 out, 0 back to 100 %

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Session;
    class Session_link;

    // The Game menu's steps reach the session through these (client/window_game.h).
    void begin_session(std::unique_ptr<Client> client) override;
    void end_session() override;
    bool in_session() const override;
    void hide_score() override;
    void game_changed() override;
    void choices_changed() override;

    void build_menus();
    void end_event_loop();
    void start_session(std::unique_ptr<Client> owned, Client* client);
    void retire_session();
    void poll_hosted();
    void apply_zoom();
    void apply_look();
    void show_cell_at(Point at);
    void save_choices();
    void first_start(bool may_ask);
    void refresh_actions();

    Window_choices chosen;
    std::string command_line_name;
    Board idle_board;
    Board_picture idle_picture;
    std::unique_ptr<Session> session;
    std::atomic<int> session_number{0};
    // Threads that end sessions, and that fetch a nonce for a password.
    std::vector<std::thread> retiring;
    Window_game played;  // what the timer shows, and the game served here

    Board_view* board_view = nullptr;
    Side_panel* panel = nullptr;
    Status_line* status = nullptr;
    Game_over_banner* banner = nullptr;
    Score_screen* score = nullptr;
    QTimer status_timer;
    bool exiting = false;  // Exit was chosen: leave without "disconnect"
};

}  // namespace hexmarch
