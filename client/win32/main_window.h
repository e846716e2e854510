#pragma once
// The client's one window on Windows: class "Hexmarch" with the menu and
// icons of the program's resources, the board bitmap at the top left of its
// client area with the game-over banner over it and the status line below,
// and the player's presses and characters sent as commands. The status line
// and banner are brought up to date five times a second from the client's
// Game_status. The server link reaches it through Client_window, whose
// calls post messages to the window thread and return.
//
// Closing the window runs stop_server_link ("disconnect" when due) and ends
// the message loop; the menu's Exit ends the loop at once, without
// "disconnect". Destroying the object first ends the server-link thread,
// which draws into the bitmap. Everything but the Client_window calls runs
// on the window thread.

#include "client/client_window.h"
#include "client/win32/board_bitmap.h"
#include "client/win32/game_over_banner.h"
#include "client/win32/status_bar.h"

#include <windows.h>

#include <optional>

namespace hexmarch {

class Client;

class Main_window : public Client_window {
public:
    // Registers the class and creates the window (not shown yet), drawn at
    // dpi dots per inch (0: the screen's; it follows the monitor's later).
    Main_window(Client& client, HINSTANCE instance, int dpi = 0);
    ~Main_window() override;
    Main_window(const Main_window&) = delete;
    Main_window& operator=(const Main_window&) = delete;

    void post_connect() override;
    void post_repaint() override;

    // Shows the window and runs the message loop until the quit message.
    void run(int show);
    // One message of the thread's queue as the loop handles it: the keys of
    // "How to play" go to its dialog.
    void dispatch(MSG& message);

    HWND handle() const { return window; }
    const Board_bitmap& bitmap() const { return board_bitmap; }
    const Status_bar& status_line() const { return *status; }
    const Game_over_banner& game_over_banner() const { return *banner; }
    // The open "How to play", or none.
    HWND how_to_play() const { return how_to_play_box; }
    // What the window paints in area: the board, the banner over it.
    void paint(HDC context, const RECT& area) const;

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM first, LPARAM second);
    LRESULT process_message(UINT message, WPARAM first, LPARAM second);
    void refresh_status();
    // The client area: the board at the scale, the status line below.
    void fit_to_board();

    Client& client;
    HINSTANCE instance;
    Board_bitmap board_bitmap;
    HWND window = nullptr;
    std::optional<Status_bar> status;
    std::optional<Game_over_banner> banner;
    HWND how_to_play_box = nullptr;
};

}  // namespace hexmarch
