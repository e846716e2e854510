#include "server/command_line.h"

#include "common/port_number.h"
#include "protocol/words.h"

#include <string>
#include <string_view>

namespace hexmarch {
namespace {

struct Option {
    std::string_view word;
    Program_mode mode;
};

constexpr Option options[] = {
    {"--console", Program_mode::console},
    {"--help", Program_mode::help},
    {"-h", Program_mode::help},
    {"--version", Program_mode::version},
    {"-v", Program_mode::version},
};

}  // namespace

Command_line parse_command_line(int argc, const char* const* argv, bool have_window)
{
    bool asked[5] = {};  // by mode; help and version win over the rest
    std::int32_t port = protocol::game_port;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--port" || argument.starts_with("--port=")) {
            const bool joined = argument.size() > 6;
            if (!joined && index + 1 >= argc)
                return {Program_mode::usage_error, std::string(argument), port};
            const std::string_view value = joined ? argument.substr(7) : std::string_view(argv[++index]);
            const auto number = port_number(value);
            if (!number)
                return {Program_mode::usage_error, std::string(value.empty() ? argument : value), port};
            port = *number;
            continue;
        }
        const Option* found = nullptr;
        for (const Option& option : options)
            if (argument == option.word)
                found = &option;
        if (found == nullptr)
            return {Program_mode::usage_error, std::string(argument), port};
        asked[static_cast<int>(found->mode)] = true;
    }
    for (Program_mode mode : {Program_mode::help, Program_mode::version, Program_mode::console})
        if (asked[static_cast<int>(mode)])
            return {mode, {}, port};
    return {have_window ? Program_mode::window : Program_mode::console, {}, port};
}

std::string usage_text()
{
    return "Usage: hexmarch-server [--console] [--port N]\n"
           "Serves a game of Hexmarch to up to six players on TCP port " +
           std::to_string(protocol::game_port) +
           ".\n"
           "\n"
           "  --console      no window: operator commands on standard input\n"
           "                 (start, stop, exit, status, explore on|off, attrition on|off,\n"
           "                 disrupt on|off, hide-enemy-vectors on|off, group-bases on|off,\n"
           "                 bases N with N from 1 to 9); end of input exits\n"
           "  --port N       serve on TCP port N instead (1 to 65535)\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n";
}

}  // namespace hexmarch
