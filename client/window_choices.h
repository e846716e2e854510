#pragma once
// What the player's window remembers between runs (the toolkit stores it:
// client/qt/window_settings.h, client/win32/window_store.h): the player's
// name, the view's choices, the servers joined last and the last game
// against the computer, and those as named texts for a store to keep. Pure
// data and functions; window thread only.

#include "client/local_game.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hexmarch {

struct Server_address {
    std::string host;
    std::int32_t port = 0;
    friend bool operator==(const Server_address&, const Server_address&) = default;
};

inline constexpr std::size_t servers_remembered = 5;

struct Window_choices {
    std::string player_name;  // empty: not chosen yet
    bool outline_cells = false;
    bool zoom_to_window = true;  // else zoom_percent
    int zoom_percent = 100;
    std::vector<Server_address> recent_servers;  // the latest first
    bool played_computer = false;  // a first game suggests the easiest level
    Local_game_setup last_setup;
};

// The choices by name ("player/name", "view/zoom", "servers/size",
// "servers/1/host", "computer/explore", ...), each a text: numbers in
// decimal, switches "true" or "false".
using Choice_texts = std::map<std::string, std::string>;
Choice_texts choice_texts(const Window_choices& choices);
// What a store kept, each value checked: a number is kept in its range, a
// value missing or unreadable is the first run's, a server without a host
// or a usable port is left out.
Window_choices choices_from_texts(const Choice_texts& texts);

// Puts the server first, once, and keeps the latest servers_remembered.
void remember_server(std::vector<Server_address>& servers, const Server_address& server);

// "HOST" or "HOST:PORT" (the port shown only when it is not the usual one).
std::string server_text(const Server_address& server);

// What the Join dialog's host field and port box name: a remembered entry
// as shown (server_text) is its own host; other text is a host, blanks
// around it dropped; none is localhost.
Server_address chosen_server(const std::vector<Server_address>& offered, const std::string& text, std::int32_t port);

}  // namespace hexmarch
