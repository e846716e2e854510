#pragma once
// Where a Windows window program gives the answer of --help, --version or a
// usage error: on its standard output or error when it has one (a prompt
// that redirects them, a test), in a message box with the caption when it
// has none (started from the desktop or a bare prompt, since a window
// program gets no console). Main thread, before any window.

#include <string>

namespace hexmarch {

void give_answer(const char* caption, const std::string& text, bool error);

}  // namespace hexmarch
