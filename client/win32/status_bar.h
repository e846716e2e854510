#pragma once
// The status line under the board on Windows: a status bar control of the
// common controls, one part for each of the player's colour (a swatch drawn
// by the main window), side, server, players, state, cells and troops, each
// as wide as its text; the players' names are the players part's tip. The
// texts come from client/game_status.h, as the other window's do.
//
// Window thread only.

#include "client/game_status.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace hexmarch {

enum class Status_part { colour, side, server, players, state, cells, troops };
inline constexpr int status_parts = 7;

class Status_bar {
public:
    // The control at the foot of parent.
    Status_bar(HWND parent, HINSTANCE instance);
    Status_bar(const Status_bar&) = delete;
    Status_bar& operator=(const Status_bar&) = delete;

    void show_texts(const Status_texts& texts, std::int32_t own_side);
    // After the parent's size changed: the control follows it.
    void fit();
    // Draws the colour swatch (the parent's WM_DRAWITEM from the control).
    void draw_swatch(const DRAWITEMSTRUCT& item) const;

    HWND handle() const { return control; }
    int height() const;
    // What the control shows in a part, the side of the swatch (-1: none)
    // and the players part's tip (tests).
    std::string text(Status_part part) const;
    std::int32_t swatch() const { return swatch_side; }
    std::string players_tip() const;

private:
    void set_widths();

    HWND control = nullptr;
    std::string shown[status_parts];
    std::int32_t swatch_side = -1;
};

}  // namespace hexmarch
