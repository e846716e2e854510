#pragma once
// The window that plays a replay file on Windows: the board as the
// spectator saw it (the same GDI bitmap as the game's window), the side
// panel beside it, a row of controls under the board (Pause, the speed from
// x1 to x16, a trackbar to any moment, Score) and the status line with the
// replay's time and state. Its timer hands the real time that passed to the
// Replay_player (client/replay_player.h), which holds all the logic; this
// only shows it. Space pauses, Home and End go to the start and the end,
// + and - change the speed, wherever the focus is in the window (dispatch).
// Score opens the game's score screen with the whole game's chart, as does
// the end of a won game, once. It draws at the monitor's scale (lowered
// where the window would not fit), and follows the window to another
// monitor's.
//
// Window thread only: made, run and destroyed there.

#include "client/replay_player.h"
#include "client/win32/board_bitmap.h"
#include "client/win32/score_screen.h"
#include "client/win32/side_panel.h"
#include "client/win32/status_bar.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace hexmarch {

class Replay_window {
public:
    // Creates the window (not shown yet); dpi 0: the screen's.
    Replay_window(HINSTANCE instance, std::string file_bytes, const std::string& file_name, int dpi = 0);
    ~Replay_window();
    Replay_window(const Replay_window&) = delete;
    Replay_window& operator=(const Replay_window&) = delete;

    // Shows the window and runs the message loop until the quit message.
    void run(int show);
    // One message of the thread's queue as the loop handles it: the
    // replay's keys, and the score screen's.
    void dispatch(MSG& message);

    Replay_player& player() { return *replay; }
    HWND handle() const { return window; }
    HWND pause_button() const { return pause; }
    HWND speed_box() const { return speed; }
    HWND slider() const { return position; }
    HWND score_button() const { return score_opener; }
    const Board_bitmap& bitmap() const { return *board; }
    const Status_bar& status_line() const { return *status; }
    const Side_panel& side_panel() const { return *panel; }
    const Score_screen& score_screen() const { return *score; }
    // Shows where the player is now (the timer's work, after each step).
    void refresh();

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM first, LPARAM second);
    LRESULT process_message(UINT message, WPARAM first, LPARAM second);
    // The replay's keys; false for any other.
    bool key_down(WPARAM key);
    bool key_character(WPARAM character);
    void step();
    void seek_to(int slider_value);
    void change_speed(int steps);
    void pause_or_play();
    void show_score();
    // Draws at a monitor's scale, or lower where the window would not fit
    // it: the board, the panel, the controls' font, and the window sized
    // to hold them.
    void set_dpi(int monitor_dpi);
    void lay_out();

    std::unique_ptr<Replay_player> replay;
    std::unique_ptr<Board_bitmap> board;
    std::string title;
    int dpi = 0;
    HWND window = nullptr;
    HWND pause = nullptr;
    HWND speed = nullptr;
    HWND position = nullptr;
    HWND score_opener = nullptr;
    HFONT font = nullptr;  // the controls', at the window's scale
    std::optional<Status_bar> status;
    std::optional<Side_panel> panel;
    std::optional<Score_screen> score;
    std::chrono::steady_clock::time_point last_step;
    std::string pause_text;
    bool dragging = false;  // the trackbar's thumb is held
    bool score_shown = false;
};

}  // namespace hexmarch
