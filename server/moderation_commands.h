#pragma once
// The console's commands for moderation, beside the panel's own:
//
//   games                      one line a game: "game G players N status S"
//   players                    "player G SIDE NAME PEER" a player, then "listed N"
//   kick G SIDE                ends that player's stay: "kicked G SIDE"
//   ban ADDRESS [MINUTES]      refuses the address from now on (for good
//                              without MINUTES) and ends its players' stay:
//                              "banned ADDRESS until TIME|for good"
//   unban ADDRESS              "unbanned ADDRESS"
//   bans                       "ban ADDRESS TIME|never" a ban, then "listed N"
//   say TEXT                   a line every client shows: "said TEXT"
//
// GAME is a game's number; a server of one game has game 1 alone, a host
// (server/game_host.h) its games. "players", "ban" and "say" reach every
// game. The console's thread; pure but for the servers' moderation calls.

#include <optional>
#include <string>
#include <vector>

namespace hexmarch {

class Game_host;
class Server;

struct Console_answer {
    std::vector<std::string> lines;       // for the output
    std::vector<std::string> complaints;  // for the error stream
};

// None when line is not one of these commands.
// server: the first game; host: none for a server of one game.
std::optional<Console_answer> moderate(Server& server, Game_host* host, const std::string& line);

}  // namespace hexmarch
