#pragma once
// The window's choices (client/window_choices.h) kept between runs with
// QSettings, under the organisation and program "hexmarch". Window thread,
// after the QApplication exists.

#include "client/window_choices.h"

namespace hexmarch {

Window_choices load_window_choices();
void save_window_choices(const Window_choices& choices);

}  // namespace hexmarch
