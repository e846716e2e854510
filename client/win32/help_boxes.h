#pragma once
// The Help menu's boxes on Windows, from the dialogs of the client's
// resources. "How to play": the controls' table (client/controls.h) in a
// list between the words both windows use, modeless, one at a time, closed
// by Close, Escape or its close button. "About": the program's name and
// version, modal over its owner and centred on it, closed by OK, Escape or
// its close button.
//
// Window thread only.

#include <windows.h>

namespace hexmarch {

// Raises the box open (the last one this returned, while it is a window),
// or opens one; returns it. The message loop hands it its keys
// (IsDialogMessage).
HWND open_how_to_play(HWND owner, HINSTANCE instance, HWND open);

// Returns when the box is closed.
void run_about_box(HWND owner, HINSTANCE instance);

}  // namespace hexmarch
