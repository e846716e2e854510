#pragma once
// The board picture's scale in the player's window: from 100 % (the
// picture's own pixels) to 300 %, in steps, or fitted to the window. The
// server always gets positions in the picture's own pixels: a press at a
// view position is mapped back to the board pixel shown there, so a zoomed
// window sends exactly what an unzoomed one sends for the same spot. Pure
// functions.

#include "game/geometry.h"

namespace hexmarch {

inline constexpr int least_zoom = 100;
inline constexpr int most_zoom = 300;
inline constexpr int zoom_step = 25;

// The board pixel a view position shows at the zoom (board pixel p covers
// view positions p * zoom / 100 up to (p + 1) * zoom / 100).
Point board_pixel(Point view, int zoom_percent);
// The view position where a board pixel's block begins.
Point view_pixel(Point board, int zoom_percent);

int zoomed_in(int zoom_percent);
int zoomed_out(int zoom_percent);
// The largest zoom at which the picture of the size fits the area, kept
// from least_zoom to most_zoom.
int fitting_zoom(Point picture, Point area);

}  // namespace hexmarch
