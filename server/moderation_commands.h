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
// The server has one game, game 1. The console's thread; pure but for the
// server's moderation calls.

#include <optional>
#include <string>
#include <vector>

namespace hexmarch {

class Server;

struct Console_answer {
    std::vector<std::string> lines;       // for the output
    std::vector<std::string> complaints;  // for the error stream
};

// None when line is not one of these commands.
std::optional<Console_answer> moderate(Server& server, const std::string& line);

}  // namespace hexmarch
