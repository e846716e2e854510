#pragma once
// The computer player's command line:
//   hexmarch-bot [--level LEVEL] [--name NAME] [--port N] [--game N]
//                [--password TEXT] [HOST]
// Options take their value as the next word or after '=' ("--level=3").
// One host at most (localhost when none; an IPv6 address bare or in
// brackets, never empty: common/host_argument.h); a name must be one that
// the server passes on to the other players (protocol/player_name.h). Pure.

#include "bot/levels.h"

#include <cstdint>
#include <string>

namespace hexmarch {

struct Bot_command_line {
    enum class Action { run, help, version, usage_error };
    Action action = Action::run;
    int level = default_level;
    std::string name = "bot";
    std::string host = "localhost";
    std::int32_t port = 0;  // the game's port unless --port says otherwise
    std::int32_t game = 0;  // which of the server's games; 0: the first, unasked
    std::string password;   // the game's, proved and never sent
    std::string problem;    // with usage_error: what was wrong, in a few words
};

Bot_command_line parse_bot_command_line(int argc, const char* const* argv);

inline constexpr int bot_usage_error_status = 2;
inline constexpr const char* bot_version_text = "hexmarch-bot 1.0\n";
inline constexpr const char* bot_usage_text =
    "Usage: hexmarch-bot [--level LEVEL] [--name NAME] [--port N] [--game N]\n"
    "                    [--password TEXT] [HOST]\n"
    "A computer player: joins the Hexmarch server on HOST (localhost when none\n"
    "is given) as a player does and plays until the server shuts down.\n"
    "\n"
    "  --level LEVEL  by name (any case) or number: Beginner or 0 plays slowly\n"
    "                 and holds back; Easy or 1 expands and defends; Normal or 2\n"
    "                 also gathers and attacks the weakest neighbour; Hard or 3\n"
    "                 also picks its targets (default Normal)\n"
    "  --name NAME    the name the server announces for this player: 1 to 15\n"
    "                 letters, digits, '-' and '_' (default bot)\n"
    "  --port N       the server's TCP port, when it is not the usual 3333\n"
    "  --game N       join the server's game N (default its first)\n"
    "  --password TEXT  the game's password, proved to the server, never sent\n"
    "  -h, --help     show this text and exit\n"
    "  -v, --version  show the version and exit\n";

}  // namespace hexmarch
