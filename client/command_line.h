#pragma once
// The client's command line: the words after the program name, joined by
// single blanks, name the server's host. No host name begins with a dash,
// so "--help" or "--version" on its own asks for that instead.

#include <string>

namespace hexmarch {

struct Command_line {
    enum class Action { run, help, version };
    Action action = Action::run;
    std::string host = "localhost";
};

Command_line parse_command_line(int argc, const char* const* argv);

inline constexpr const char* client_version_text = "hexmarch 1.0\n";
inline constexpr const char* client_usage_text =
    "Usage: hexmarch [HOST]\n"
    "Joins the Hexmarch server on HOST (a name or a dotted address; localhost\n"
    "when none is given) and shows its board in a window.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace hexmarch
