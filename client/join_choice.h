#pragma once
// What Join a game shows and what it asks of the server, for both windows:
// the rows of a server's list of games, the note above them, the player's
// choice, and the lines that join it (the password's proof needs a nonce
// fetched just before, client/game_choice.h). Pure; any thread.

#include "client/game_choice.h"
#include "client/window_choices.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hexmarch {

// What the player chose in Join a game.
struct Join_choice {
    Server_address server;
    // The game picked from the list; 0: none (the server's first, unasked).
    int game = 0;
    bool password = false;  // the list says the game has one
    // A new game instead, with its name.
    bool open_new = false;
    std::string new_name;
};

inline constexpr std::array<const char*, 7> game_columns{"Game", "Name",     "Players", "Watching",
                                                         "State", "Password", "Options"};
using Game_row = std::array<std::string, game_columns.size()>;
Game_row game_row(const protocol::Game_entry& entry);

// While the list is on its way, and once it came (or did not).
std::string asking_note(const Server_address& from);
std::string list_note(const Server_address& from, const Fetched_games& fetched);

// row: the list's row picked, or -1; typed_name: the new game's, as typed.
Join_choice join_choice(const Server_address& server, const std::vector<protocol::Game_entry>& listed, int row,
                        bool open_new, const std::string& typed_name);

// The choice needs the game's password (and a fresh nonce) before the join.
bool asks_password(const Join_choice& choice);
// The lines before the join of a choice that asks no password.
std::string choice_lines(const Join_choice& choice);

}  // namespace hexmarch
