#pragma once
// The client's one window on Windows: class "Hexmarch" with the menu, keys
// and icons of the program's resources: File / Exit, Game (Play against the
// computer, Join a game, Start the game I opened, New game, Leave), View (outline cells by owner,
// zoom: scale with the window, in and out with Ctrl +/-, actual size with
// Ctrl+0) and Help (How to play, About). The board bitmap sits at the top
// left of its client area with the game-over banner over it, the side panel
// beside it and the status line below; the player's presses (mapped back to
// board pixels, whatever the scale) and characters are sent as commands.
//
// A game is one session: a Client with the bitmap of its board. The window
// starts with the client it is given (a host on the command line) or with
// none, and its Game menu replaces the session, as the other window's does,
// from the same data (client/local_game.h, client/window_choices.h). A
// timer on the window thread brings the status line, side panel, banner and
// score screen up to date five times a second from the session's
// Game_status, and drives a game this window serves itself, both through
// the logic the windows share (client/window_game.h).
// The server link reaches the window through each session's own
// Client_window, whose calls post messages with the session's number and
// return; a session gone by then has them dropped.
//
// A game with a password is joined once a fresh nonce (for the proof) has
// come on a thread of its own, which posts the window a message.
//
// A session that goes ends its server link on a thread of its own (its
// link may be waiting on an error box), taking its bitmap with it; the
// destructor waits for them all. Closing the window runs stop_server_link
// ("disconnect" when due) and ends the message loop; Exit ends the loop at
// once, without "disconnect". Destroying it ends the server links first,
// then the server and computer players this window started. Everything but
// the Client_window calls runs on the window thread.

#include "client/win32/board_bitmap.h"
#include "client/win32/game_over_banner.h"
#include "client/win32/score_screen.h"
#include "client/win32/side_panel.h"
#include "client/win32/status_bar.h"
#include "client/join_choice.h"
#include "client/window_choices.h"
#include "client/window_game.h"
#include "game/board.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch {

class Client;

class Main_window : private Game_window {
public:
    struct Start {
        // A game joined already (a host on the command line), or none.
        Client* client = nullptr;
        std::string name;  // --name, for the games this window joins
        // What was chosen before, and where a change goes (none: kept for
        // this run only).
        Window_choices choices;
        std::function<void(const Window_choices&)> save;
        // Dots per inch to draw at (0: the screen's; it follows the monitor's later).
        int dpi = 0;
    };

    // Registers the class and creates the window (not shown yet).
    Main_window(HINSTANCE instance, Start start);
    // A window on a game joined already, as a host on the command line gives.
    Main_window(Client& client, HINSTANCE instance, int dpi = 0);
    ~Main_window() override;
    Main_window(const Main_window&) = delete;
    Main_window& operator=(const Main_window&) = delete;

    // Shows the window and runs the message loop until the quit message.
    void run(int show);
    // One message of the thread's queue as the loop handles it: the menu's
    // keys, and the keys of "How to play" and the score screen for them.
    void dispatch(MSG& message);

    HWND handle() const { return window; }
    // The session's bitmap; between games the grey board's.
    const Board_bitmap& bitmap() const;
    const Status_bar& status_line() const { return *status; }
    const Game_over_banner& game_over_banner() const { return *banner; }
    const Side_panel& side_panel() const { return *panel; }
    const Score_screen& score_screen() const { return *score; }
    // The open "How to play", or none.
    HWND how_to_play() const { return how_to_play_box; }
    // What the window paints in area: the board, the banner over it.
    void paint(HDC context, const RECT& area) const;
    // Brings the status line, side panel, banner and score screen up to
    // date (the timer's work, with driving this window's own game).
    void refresh_status();

    // The session's client; none between games.
    Client* game() const;
    Local_game* local_game() const { return played.local(); }
    const Window_choices& choices() const { return chosen; }
    // The board's scale in per cent of the monitor's.
    int zoom() const { return zoom_percent; }

    // The Game and View menus' work, also for tests (the dialogs give the values).
    void play_against_computer(const Local_game_setup& setup);
    // game_lines: what chooses the server's game (client/game_choice.h);
    // game: the one asked for, 0 for the server's first or a new one.
    void join_game(const Server_address& server, const std::string& game_lines = {}, std::int32_t game = 0);
    // What Join a game chose: a game of the list (asking for its password
    // when it has one), a new game, or the server's first.
    void join_chosen(const Join_choice& choice);
    void new_game();
    void leave_game();
    void set_outline(bool on);
    void set_zoom_to_window(bool on);
    void zoom_by(int steps);  // +1 in, -1 out, 0 back to 100 %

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

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM first, LPARAM second);
    LRESULT process_message(UINT message, WPARAM first, LPARAM second);
    void command(int id);
    Board_bitmap& shown_bitmap() const;
    void start_session(std::unique_ptr<Client> owned, Client* client);
    void retire_session();
    void join_failed();
    void join_proved();
    void poll_hosted();
    void apply_look();
    void save_choices();
    void refresh_menu();
    // The scale for the monitor: lowered until the board at 100 % and the
    // panel fit its work area.
    void fit_to_monitor();
    // The window's size for the board at the zoom, the panel and the status line.
    void size_window();
    // The board's scale from the zoom (or the room, when it scales with
    // the window), and the children placed.
    void lay_out();
    int board_dpi() const { return MulDiv(base_dpi, zoom_percent, 100); }

    HINSTANCE instance;
    Window_choices chosen;
    std::function<void(const Window_choices&)> save;
    std::string command_line_name;
    int monitor_dpi = 96;
    int base_dpi = 96;
    int zoom_percent = 100;
    Board idle_board;
    std::unique_ptr<Board_bitmap> idle_bitmap;
    HWND window = nullptr;
    HACCEL keys = nullptr;
    std::optional<Status_bar> status;
    std::optional<Game_over_banner> banner;
    std::optional<Side_panel> panel;
    std::optional<Score_screen> score;
    HWND how_to_play_box = nullptr;

    std::unique_ptr<Session> session;
    int session_number = 0;
    std::vector<std::thread> retiring;  // also the nonce fetches for a password
    // A password's join, with the fresh nonce its fetch brought.
    struct Proving {
        Join_choice choice;
        std::string secret;
        Fetched_games fetched;
    };
    std::mutex proving_lock;
    std::vector<Proving> proved;
    Window_game played;  // what the timer shows, and the game served here
    bool exiting = false;  // Exit was chosen: leave without "disconnect"
};

}  // namespace hexmarch
