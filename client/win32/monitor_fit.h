#pragma once
// The scale a window is drawn at when it would not fit its monitor at the
// monitor's own: lowered in steps until the window fits the monitor's work
// area, never under 96 DPI. For the client's windows. Window thread only.

#include <windows.h>

#include <functional>

namespace hexmarch {

// The largest scale from dpi down at which a window of the style (with a
// menu or not) whose client area is client_at(scale) fits the work area of
// the monitor nearest window.
int fitting_dpi(HWND window, DWORD style, bool menu, int dpi, const std::function<SIZE(int scale)>& client_at);

}  // namespace hexmarch
