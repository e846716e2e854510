#pragma once
// The side panel beside the board on Windows: "Players", then for each side
// in the game a swatch of its colour, "Red: Ann (you)" (the own side in
// bold) and its figures or the fog's note beneath, in the words the other
// window uses (client/side_list.h). A child window of its own class that
// paints itself at the window's scale; between games it is empty.
//
// Window thread only.

#include "client/side_list.h"

#include <windows.h>

#include <vector>

namespace hexmarch {

class Side_panel {
public:
    // At 96 DPI; the panel scales with the window.
    static constexpr int base_width = 250;

    Side_panel(HWND parent, HINSTANCE instance, int dpi);
    ~Side_panel();
    Side_panel(const Side_panel&) = delete;
    Side_panel& operator=(const Side_panel&) = delete;

    // Repaints when the rows would look different.
    void show_rows(const std::vector<Side_row>& rows);
    // At the left of the area, as tall as it.
    void place(int left, int top, int height);
    void set_dpi(int dpi);
    int width() const;

    HWND handle() const { return panel; }
    const std::vector<Side_row>& rows() const { return shown; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM first, LPARAM second);
    void paint(HDC context) const;
    void make_fonts();
    void free_fonts();

    HWND panel = nullptr;
    int dpi;
    HFONT plain = nullptr;
    HFONT bold = nullptr;
    std::vector<Side_row> shown;
};

}  // namespace hexmarch
