#pragma once
// The game over's text at the top of the board on Windows, across its
// middle, white on a dark box, painted over the board bitmap whenever the
// window paints; the window's presses go on reaching the board beneath it.
//
// Window thread only.

#include <windows.h>

#include <string>

namespace hexmarch {

class Game_over_banner {
public:
    // Over the board of this size (device pixels) in window's client area,
    // drawn at dpi dots per inch.
    Game_over_banner(HWND window, SIZE board, int dpi);
    ~Game_over_banner();
    Game_over_banner(const Game_over_banner&) = delete;
    Game_over_banner& operator=(const Game_over_banner&) = delete;

    // "" hides it; a change has the board painted again.
    void show_text(const std::string& text);
    // After the board's bitmap, in the window's paint.
    void paint(HDC context) const;

    const std::string& text() const { return shown; }
    // Where it is drawn, empty while hidden.
    RECT box(HDC context) const;

private:
    HWND window;
    SIZE board;
    int dpi;
    HFONT font = nullptr;
    std::string shown;
};

}  // namespace hexmarch
