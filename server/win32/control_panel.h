#pragma once
// The server's control panel on Windows: dialog 129 of the program's
// resources, run as a modal dialog without owner. Enter presses Exit (the
// default button), Escape (command 2) does nothing, P or the Pause key
// (without Ctrl, Alt or Shift) pauses and resumes a running game, whichever
// control has the focus, and closing the dialog exits with result 0.
//
// Everything runs on the dialog's thread but show_player_count and
// show_winner, which the server's threads call: they post to the dialog and
// return.

#include "server/panel_controls.h"
#include "server/server_view.h"
#include "server/win32/control.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

namespace hexmarch {

class Server;

class Control_panel : public Server_view {
public:
    // time_limit_minutes: the limit of every game Start begins (--time-limit).
    explicit Control_panel(Server& server, int time_limit_minutes = Game_options{}.time_limit_minutes);

    // Shows the dialog and returns its result once it has ended. A failure
    // of the dialog's opening or commands ends the dialog and is thrown
    // from here (never through the window system's frames).
    INT_PTR run(HINSTANCE instance);

    // Any thread.
    void show_player_count(int count) override;
    void show_side_out(int side) override;
    void show_winner(int side, const std::string& name, bool at_time_limit) override;

    // The dialog's commands, by control number (1 Exit, 1001 Start, 1002 Stop).
    void command(int id);

    HWND dialog() const { return window; }

private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM first, LPARAM second);
    // Sees the dialog loop's messages before the focused control does.
    static LRESULT CALLBACK dialog_loop_message(int code, WPARAM first, LPARAM second);
    void open_panel(HWND dialog);
    void start();
    void stop();
    void exit_with_button();
    void exit_with(int result);
    void keep_focus();

    Server& server;
    int time_limit_minutes;
    // Read by the server's threads (show_player_count) until they have
    // ended, which may be after the dialog has.
    std::atomic<HWND> window{nullptr};
    HWND player_count = nullptr;
    HHOOK key_hook = nullptr;
    bool exited = false;
    std::exception_ptr failure;
    std::mutex winner_lock;
    std::string winner_name;  // of the last winner posted
    bool winner_at_time_limit = false;

    Panel_controls<Control> controls;
};

}  // namespace hexmarch
