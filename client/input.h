#pragma once
// The player's presses and typed characters as protocol lines. Pure
// functions, so that the window code only has to say what happened.

#include "game/geometry.h"

#include <cstdint>
#include <string>

namespace hexmarch {

enum class Mouse_button { left, right };

// The button number of a press: 0 left, 1 left with Shift, 2 right.
int mouse_button_code(Mouse_button button, bool shift);

// The code a typed character is sent with: A..Z become a..z.
std::uint32_t key_code(std::uint32_t character);

// A window position as the protocol carries it: each coordinate cut to its
// low 16 bits and read unsigned, as a 16-bit pointer message holds it.
Point pointer_position(std::int32_t x, std::int32_t y);

// "mouse B X Y\n" and "key CODE X Y\n".
std::string mouse_line(int button, Point at);
std::string key_line(std::uint32_t code, Point at);

}  // namespace hexmarch
