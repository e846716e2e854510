#pragma once
// The player's controls, as the README's table and the window's "How to
// play" list them: one row per input. Constants: any thread.

#include <array>
#include <string_view>

namespace hexmarch {

struct Control {
    std::string_view input;
    std::string_view effect;
};

inline constexpr std::array<Control, 6> controls{{
    {"left click", "flips the vector toward the pointer; at the centre, clears them all"},
    {"Shift + left click", "a march: a line of vectors laid toward the pointer, one cell every 2 s"},
    {"right click", "exactly one vector, toward the pointer"},
    {"key a over a cell you don't hold", "every one of your neighbouring cells points at it"},
    {"key f over a full cell", "fills the water along its first vector a little"},
    {"key s over your base", "runs the base down"},
}};

}  // namespace hexmarch
