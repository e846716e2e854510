#pragma once
// Where the window's boxes open: centred on their owner. Window thread only.

#include <windows.h>

namespace hexmarch {

void centre_on_owner(HWND box);

}  // namespace hexmarch
