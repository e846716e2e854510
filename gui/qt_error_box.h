#pragma once
// The error box of the window programs: a critical QMessageBox with the
// program's caption and an OK button, shown by the GUI thread. A worker
// thread that calls error_box queues the box to the GUI thread and waits
// until the user has closed it; the GUI thread shows it at once. Several
// boxes may be open at the same time.

namespace hexmarch {

// Call on the GUI thread after the QApplication exists.
void install_qt_error_box(const char* caption);

}  // namespace hexmarch
