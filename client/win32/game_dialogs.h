#pragma once
// The Game menu's dialogs on Windows, from the client's resources: Play
// against the computer (opponents, their level, the game's switches, bases
// and speed), Join a game (host, offering the servers joined last, port,
// the host's games, or a new game with its name) and a game's password.
// Each is modal over its owner and centred on it; OK takes the values,
// Cancel, Escape and the close button leave them. What they hold is the
// toolkit-free data of client/local_game.h, client/window_choices.h and
// client/join_choice.h. Window thread only.
//
// Join a game lists the games of the host shown (client/game_choice.h),
// fetched on a thread of its own when the dialog opens and on Refresh,
// which posts the dialog a message, so the window never waits on the
// network; a list that comes for a host no longer shown, or after the
// dialog closed, is dropped.

#include "client/join_choice.h"
#include "client/local_game.h"
#include "client/window_choices.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace hexmarch {

// first_game: the easiest level is suggested, whatever was chosen last.
std::optional<Local_game_setup> ask_play_setup(HWND owner, HINSTANCE instance, const Local_game_setup& last,
                                               bool first_game);

std::optional<Join_choice> ask_join(HWND owner, HINSTANCE instance, const std::vector<Server_address>& recent);

std::optional<std::string> ask_password(HWND owner, HINSTANCE instance);

}  // namespace hexmarch
