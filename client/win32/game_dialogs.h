#pragma once
// The Game menu's dialogs on Windows, from the client's resources: Play
// against the computer (opponents, their level, the game's switches, bases
// and speed) and Join a game (host, offering the servers joined last, and
// port). Each is modal over its owner and centred on it; OK takes the
// values, Cancel, Escape and the close button leave them. What they hold
// is the toolkit-free data of client/local_game.h and
// client/window_choices.h. Window thread only.

#include "client/local_game.h"
#include "client/window_choices.h"

#include <windows.h>

#include <optional>

namespace hexmarch {

// first_game: the easiest level is suggested, whatever was chosen last.
std::optional<Local_game_setup> ask_play_setup(HWND owner, HINSTANCE instance, const Local_game_setup& last,
                                               bool first_game);

std::optional<Server_address> ask_server(HWND owner, HINSTANCE instance, const std::vector<Server_address>& recent);

}  // namespace hexmarch
