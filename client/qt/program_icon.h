#pragma once

#include <QIcon>

namespace hexmarch {

// The program's icon (hexmarch.svg, built into the program).
QIcon program_icon();

}  // namespace hexmarch
