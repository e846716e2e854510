/*
 * Measures a window, its frame and menu included, at one scale after another against the work area
 * of the nearest monitor, and stops at the first that fits.
 */
#include "client/win32/monitor_fit.h"

#include <algorithm>

namespace hexmarch {

int fitting_dpi(HWND window, DWORD style, bool menu, int dpi, const std::function<SIZE(int scale)>& client_at)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const LONG room_x = monitor.rcWork.right - monitor.rcWork.left;
    const LONG room_y = monitor.rcWork.bottom - monitor.rcWork.top;
    for (;;) {
        const SIZE client = client_at(dpi);
        RECT outer{0, 0, client.cx, client.cy};
        AdjustWindowRectEx(&outer, style, menu ? TRUE : FALSE, 0);
        if ((outer.right - outer.left <= room_x && outer.bottom - outer.top <= room_y) || dpi <= 96)
            return dpi;
        // From 144 the tries are 144, 120 and 96; from 110 the floor makes the second 96, not 86.
        dpi = std::max(96, dpi - 24);
    }
}

}  // namespace hexmarch
