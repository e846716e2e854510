#pragma once
// The sides' names as the players see them, by side 0..5, matching the
// side colours the client draws them in. Constants: any thread.

#include "game/geometry.h"

#include <array>
#include <string_view>

namespace hexmarch {

inline constexpr std::array<std::string_view, sides> side_names{
    "Red", "Magenta", "White", "Yellow", "Green", "Blue",
};

}  // namespace hexmarch
