#pragma once
// The error box of the Windows window programs: MessageBoxA with the
// program's caption, the error icon and an OK button, without an owner, so
// every other window goes on working. It is shown on the thread that raised
// it, which waits there until the user closes it; boxes of several threads
// are open side by side. A text already on screen, or more boxes than
// Open_boxes allows, goes to standard error instead.

namespace hexmarch {

// Any thread, once, before the first error box.
void install_win32_error_box(const char* caption);

}  // namespace hexmarch
