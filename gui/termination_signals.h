#pragma once
// SIGINT and SIGTERM handled on the GUI thread: the signal handler only
// writes a byte to a pipe, and a QSocketNotifier runs the action in the
// event loop, where it may touch widgets.

#include <functional>

namespace hexmarch {

// Call once, on the GUI thread, after the QApplication exists.
void on_termination_signal(std::function<void()> action);

}  // namespace hexmarch
