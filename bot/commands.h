#pragma once
// What a player can send to act on the game: a press of a mouse button or a
// typed key at a pixel of the board picture. The brain gives its orders only
// as such presses, so that it can do nothing a person at the window could not.

#include "game/geometry.h"
#include "protocol/words.h"

#include <cstdint>

namespace hexmarch {

class Cell;

struct Player_command {
    enum class Kind { mouse, key };
    Kind kind = Kind::mouse;
    int code = 0;  // button number or key code
    Point at;      // pixel of the board picture

    friend bool operator==(const Player_command&, const Player_command&) = default;
};

using protocol::button_left;
using protocol::button_right;
using protocol::button_shift_left;
using protocol::key_attack;
using protocol::key_fill;
using protocol::key_scuttle;

// A press on the cell's centre (a left press there clears its vectors; a
// key there acts on the cell).
Point centre_pixel(const Cell& cell);
// A pixel inside the cell in direction 0..5 from its centre: a press there
// acts on this cell toward that neighbour.
Point pixel_toward(const Cell& cell, int direction);

inline Player_command mouse_press(int button, Point at) { return {Player_command::Kind::mouse, button, at}; }
inline Player_command key_press(int code, Point at) { return {Player_command::Kind::key, code, at}; }

}  // namespace hexmarch
