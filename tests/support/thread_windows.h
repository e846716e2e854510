#pragma once
// Finding a Windows test's own boxes: the visible top-level window of a
// thread with a title, as a test driving a dialog from a second thread
// looks for it. Windows only; any thread.

#include <windows.h>

#include <string>

namespace hexmarch::testing {

inline std::string window_text(HWND window)
{
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// None while there is none (or it is not shown yet).
inline HWND thread_window(DWORD thread, const std::string& title)
{
    struct Search {
        const std::string& title;
        HWND found;
    } search{title, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            if (!IsWindowVisible(window) || window_text(window) != s->title)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace hexmarch::testing
