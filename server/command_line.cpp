#include "server/command_line.h"

#include "common/port_number.h"
#include "protocol/words.h"

#include <optional>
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

// The value of "--NAME VALUE" or "--NAME=VALUE" at argv[index] (index
// moves past it); none when the argument is not that option. missing is
// set when the option came without its value.
std::optional<std::string_view> value_of(std::string_view name, int argc, const char* const* argv, int& index,
                                         bool& missing)
{
    const std::string_view argument = argv[index];
    if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=')
        return argument.substr(name.size() + 1);
    if (argument != name)
        return std::nullopt;
    if (index + 1 >= argc) {
        missing = true;
        return std::string_view();
    }
    return std::string_view(argv[++index]);
}

// A plain decimal from low to high.
std::optional<int> number_in(std::string_view text, int low, int high)
{
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > high)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (text.empty() || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace

Command_line parse_command_line(int argc, const char* const* argv, bool have_window)
{
    bool asked[5] = {};  // by mode; help and version win over the rest
    std::int32_t port = protocol::game_port;
    int speed = 1;
    int time_limit = Game_options{}.time_limit_minutes;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        bool missing = false;
        if (const auto value = value_of("--speed", argc, argv, index, missing)) {
            const auto number = number_in(*value, 1, fastest_speed);
            if (!number)
                return {Program_mode::usage_error, std::string(missing || value->empty() ? argument : *value), port};
            speed = *number;
            continue;
        }
        if (const auto value = value_of("--time-limit", argc, argv, index, missing)) {
            const auto number = number_in(*value, 0, most_time_limit_minutes);
            if (!number)
                return {Program_mode::usage_error, std::string(missing || value->empty() ? argument : *value), port};
            time_limit = *number;
            continue;
        }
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
            return {mode, {}, port, speed, time_limit};
    return {have_window ? Program_mode::window : Program_mode::console, {}, port, speed, time_limit};
}

std::string usage_text()
{
    return "Usage: hexmarch-server [--console] [--port N] [--speed N] [--time-limit MINUTES]\n"
           "Serves a game of Hexmarch to up to six players on TCP port " +
           std::to_string(protocol::game_port) +
           ".\n"
           "\n"
           "  --console      no window: operator commands on standard input\n"
           "                 (start, stop, exit, status, explore on|off, attrition on|off,\n"
           "                 disrupt on|off, hide-enemy-vectors on|off, group-bases on|off,\n"
           "                 bases N with N from 1 to 9, time-limit MINUTES,\n"
           "                 add-bot LEVEL [NAME]); end of input exits\n"
           "  --port N       serve on TCP port N instead (1 to 65535)\n"
           "  --speed N      run the game's clock N times as fast (1 to 10), for quick\n"
           "                 games against computer players\n"
           "  --time-limit MINUTES\n"
           "                 end each game after this much game time, won by the side\n"
           "                 holding the most cells (default 30; 0 for no limit)\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n";
}

}  // namespace hexmarch
