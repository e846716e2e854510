#pragma once
// The words around the controls' table (client/controls.h) in the windows'
// "How to play", the same in both; the illustrated pages are
// client/how_to_play.h. Constants: any thread.

#include <string_view>

namespace hexmarch {

inline constexpr std::string_view how_to_play_opening =
    "Hold cells and bases; the side that alone holds cells wins. Bases grow troops, and troops flow along the "
    "vectors of the cells you hold, faster downhill. Flow into an enemy cell is an attack: a cell whose defenders "
    "are gone changes hands.";

inline constexpr std::string_view how_to_play_closing =
    "Every click acts on a cell of your own. The line under the board shows your colour, the game's state and your "
    "share of the land.";

}  // namespace hexmarch
