#pragma once
// The client's one window on Windows: class "Hexmarch" with the menu and
// icons of the program's resources, the board bitmap as its client area,
// and the player's presses and characters sent as commands. The server
// link reaches it through Client_window, whose calls post messages to the
// window thread and return.
//
// Closing the window runs stop_server_link ("disconnect" when due) and ends
// the message loop; the menu's Exit ends the loop at once, without
// "disconnect". Destroying the object first ends the server-link thread,
// which draws into the bitmap. Everything but the Client_window calls runs
// on the window thread.

#include "client/client_window.h"
#include "client/win32/board_bitmap.h"

#include <windows.h>

namespace hexmarch {

class Client;

class Main_window : public Client_window {
public:
    // Registers the class and creates the window (not shown yet).
    Main_window(Client& client, HINSTANCE instance);
    ~Main_window() override;
    Main_window(const Main_window&) = delete;
    Main_window& operator=(const Main_window&) = delete;

    void post_connect() override;
    void post_repaint() override;

    // Shows the window and runs the message loop until the quit message.
    void run(int show);

    HWND handle() const { return window; }
    const Board_bitmap& bitmap() const { return board_bitmap; }

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM first, LPARAM second);
    static INT_PTR CALLBACK about_procedure(HWND dialog, UINT message, WPARAM first, LPARAM second);
    LRESULT process_message(UINT message, WPARAM first, LPARAM second);

    Client& client;
    HINSTANCE instance;
    Board_bitmap board_bitmap;
    HWND window = nullptr;
};

}  // namespace hexmarch
