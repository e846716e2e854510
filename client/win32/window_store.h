#pragma once
// The window's choices (client/window_choices.h) kept between runs on
// Windows: one text value for each named choice under the user's key
// HKEY_CURRENT_USER\Software\Hexmarch\Window (or another, for tests).
// Nothing kept, or a key that cannot be read, gives the first run's
// choices; a save that fails is left at that (the game goes on).
// Window thread only.

#include "client/window_choices.h"

namespace hexmarch {

inline constexpr const char* window_store_key = "Software\\Hexmarch\\Window";

Window_choices load_window_store(const char* key = window_store_key);
void save_window_store(const Window_choices& choices, const char* key = window_store_key);

}  // namespace hexmarch
