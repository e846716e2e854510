#pragma once
// The score screen on Windows when a game is over: the winner, the game's
// length, the player's best moment and each side's cells over time as a
// chart (its lines from client/score.h, drawn with GDI). A modeless box
// from the client's resources, owned by the main window and centred on it,
// closed by Close, Escape or its close button (it hides: the next game's
// end shows it again); the board stays usable behind it. The message loop
// hands it its keys (IsDialogMessage).
//
// Window thread only.

#include "client/score.h"

#include <windows.h>

#include <string>
#include <vector>

namespace hexmarch {

class Score_screen {
public:
    Score_screen(HWND owner, HINSTANCE instance);
    ~Score_screen();
    Score_screen(const Score_screen&) = delete;
    Score_screen& operator=(const Score_screen&) = delete;

    void show_score(const Score_summary& summary, const Score_history& history);
    void hide();

    HWND handle() const { return box; }
    bool shown() const { return IsWindowVisible(box) != FALSE; }
    // What it says and charts (tests).
    std::string text(int id) const;
    const Score_chart_lines& chart() const { return lines; }

private:
    static INT_PTR CALLBACK procedure(HWND box, UINT message, WPARAM first, LPARAM second);
    void draw_chart(const DRAWITEMSTRUCT& item) const;

    HWND box = nullptr;
    HFONT large = nullptr;
    Score_chart_lines lines;
};

}  // namespace hexmarch
