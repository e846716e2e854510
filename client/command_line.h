#pragma once
// The client's command line: the words after the program name, joined by
// single blanks, name the server's host (common/host_argument.h: an IPv6
// address may come in brackets; a host given empty is refused). No host
// name begins with a dash, so a word that does is an option: -h or --help
// and -v or --version ask for that (help wins), "--port N" (or "--port=N")
// names the server's port, "--name NAME" (or "--name=NAME") the player's
// name, "--watch" asks to watch HOST's game, "--replay FILE" plays a replay file (no HOST then), any other is a usage error. A desktop launcher may hand over the
// host as a link, "hexmarch://HOST/", which names HOST.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace hexmarch {

struct Command_line {
    enum class Action { run, help, version, usage_error };
    Action action = Action::run;
    std::string host = "localhost";
    bool host_given = false;   // else the window starts without a game
    std::int32_t port = 0;     // --port N, else the game's port
    std::string name;          // --name NAME, else the remembered one
    bool watch = false;        // --watch: watch HOST's game, with no side
    std::string replay_file;   // --replay FILE: play a game's replay, with no server
    std::string problem;       // with usage_error: what is wrong, in a few words
};

Command_line parse_command_line(int argc, const char* const* argv);

// Where an answer goes: error is true for a usage error's. The standard
// one prints on standard output or error.
using Answer_output = std::function<void(const std::string& text, bool error)>;
void print_answer(const std::string& text, bool error);

// Carries out help, version and a usage error (through say) and gives the
// program's exit status; none when the line asks to run.
std::optional<int> answer_without_window(const Command_line& line, const Answer_output& say = print_answer);

inline constexpr int usage_error_status = 2;
inline constexpr const char* client_version_text = "hexmarch 1.0\n";
inline constexpr const char* client_usage_text =
    "Usage: hexmarch [--port N] [--name NAME] [--watch] [HOST]\n"
    "       hexmarch --replay FILE\n"
    "Joins the Hexmarch server on HOST (a name, or an IPv4 or IPv6 address,\n"
    "the latter bare or in brackets) and shows its board in a window. Without\n"
    "HOST the window opens with no game: its Game menu plays against the\n"
    "computer or joins a server.\n"
    "\n"
    "  --port N       the server's TCP port, when it is not the usual 3333\n"
    "  --name NAME    the name the other players see (1 to 15 letters, digits,\n"
    "                 '-' and '_'); no name is asked for\n"
    "  --watch        watch the game on HOST without playing: no side, and the\n"
    "                 whole board, whatever the fog\n"
    "  --replay FILE  play a game's replay file, as a server writes them, with\n"
    "                 pause, speed and a slider to any moment\n"
    "  -h, --help     show this text and exit\n"
    "  -v, --version  show the version and exit\n";

}  // namespace hexmarch
