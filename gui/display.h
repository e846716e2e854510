#pragma once
// Whether a window program can open its windows at all: without a display
// Qt would abort the program with a core dump instead of a clear message.

namespace hexmarch {

// True when a display (X11 or Wayland) or an explicit Qt platform is set.
bool display_available();

}  // namespace hexmarch
