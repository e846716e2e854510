#pragma once
// What the window says of the cell under the pointer: its troops, its base's
// strength, its height and its owner, or that it is unexplored. Pure.

#include "client/game_status.h"

#include <string>

namespace hexmarch {

class Cell;

// "Red (Ann): 45 troops, base 80%, height 23"; the caller holds the lock
// that guards the cell. shown_whole: the board is revealed.
std::string cell_info(const Cell& cell, const Status_facts& facts, bool shown_whole);

}  // namespace hexmarch
