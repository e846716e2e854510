// The resource numbers every Windows window program has (program.rc2), for
// the resource scripts and the code.
#pragma once

#define PROGRAM_LARGE_ICON 107
#define PROGRAM_SMALL_ICON 108
