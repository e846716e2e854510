/*
 * Parses the arguments in two stages. The loop in parse_command_line first recognises every
 * argument through value_of or the options table and only collects the key values. Then the file
 * fills the configuration, the collected values are set over it, and the mode is picked. The first
 * problem ends the parse through refused. The usage text walks the same config_keys() as the
 * parser, so the two list the same keys.
 */
#include "server/command_line.h"

#include "server/config_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // The character after the name must be '=', so with "--config" the argument "--config=a" gives
    // "a", while "--configure" does not match.
    if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=')
        return argument.substr(name.size() + 1);
    if (argument != name)
        return std::nullopt;
    // An empty view rather than nullopt tells the caller that the option did match, so it must
    // look at missing as well as at the value.
    if (index + 1 >= argc) {
        missing = true;
        return std::string_view();
    }
    // Whatever comes next is the value, even another option: "--config --help" names a file
    // "--help". The caller's ++index then steps past it.
    return std::string_view(argv[++index]);
}

// Starts from a fresh Command_line, so nothing parsed before the problem reaches the caller.
Command_line refused(std::string problem, bool show_usage = false)
{
    Command_line line;
    line.mode = Program_mode::usage_error;
    line.problem = std::move(problem);
    line.show_usage = show_usage;
    return line;
}

// key points into what config_keys() returns and value into argv, so both must outlive the parse.
struct Given {
    const Config_key* key;
    std::string option;
    std::string_view value;
};

// "  --option VALUE  help", the help wrapped at the usual width and
// indented under itself; a long option has its help on the next line.
std::string usage_entry(const std::string& option, std::string_view help)
{
    constexpr std::size_t indent = 17;
    constexpr std::size_t width = 79;
    std::string text = "  " + option;
    std::string line;
    // At least one space must separate option and help: 16 characters still fit before column 17,
    // 17 put the help on the next line.
    if (text.size() + 1 > indent) {
        text += "\n";
        line.assign(indent, ' ');
    } else {
        line = text + std::string(indent - text.size(), ' ');
        text.clear();
    }
    std::size_t start = 0;
    while (start < help.size()) {
        auto end = help.find(' ', start);
        if (end == std::string_view::npos)
            end = help.size();
        const std::string_view word = help.substr(start, end - start);
        // A line holding only its indent takes the word whatever its length, so an overlong word
        // gets a line of its own.
        if (line.size() > indent && line.size() + 1 + word.size() > width) {
            text += line + "\n";
            line.assign(indent, ' ');
        }
        if (line.size() > indent)
            line += ' ';
        line += word;
        start = end + 1;
    }
    return text + line + "\n";
}

}  // namespace

Command_line parse_command_line(int argc, const char* const* argv, bool have_window)
{
    // Indexed by the value of Program_mode, so it must have as many places as the enum has modes.
    bool asked[5] = {};  // by mode; help and version win over the rest
    Command_line line;
    std::vector<Given> given;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        bool missing = false;
        if (const auto value = value_of("--config", argc, argv, index, missing)) {
            if (missing || value->empty())
                return refused("--config needs the name of a file");
            line.config_file = *value;
            continue;
        }
        bool taken = false;
        for (const Config_key& key : config_keys()) {
            const std::string option = option_of(key);
            if (const auto value = value_of(option, argc, argv, index, missing)) {
                if (missing || value->empty())
                    return refused(option + " needs a value (" + std::string(key.value) + ")");
                // Held back, not set here, because the file is read after the loop and would
                // overwrite it.
                given.push_back({&key, option, *value});
                taken = true;
                break;
            }
        }
        if (taken)
            continue;
        const Option* found = nullptr;
        for (const Option& option : options)
            if (argument == option.word)
                found = &option;
        if (found == nullptr)
            return refused("unrecognised option '" + std::string(argument) + "'", true);
        asked[static_cast<int>(found->mode)] = true;
    }
    // The file first, so that the command line wins over it.
    if (!line.config_file.empty() && !asked[static_cast<int>(Program_mode::help)] &&
        !asked[static_cast<int>(Program_mode::version)])
        if (const auto problem = read_config_file(line.config_file, line.config))
            return refused(*problem);
    // Set in the order given, so each value is checked even when help was asked for.
    for (const Given& option : given)
        if (const auto problem = option.key->set(line.config, option.value))
            return refused(option.option + " " + std::string(option.value) + ": " + *problem);
    line.mode = have_window ? Program_mode::window : Program_mode::console;
    // The last mode asked for in this list wins: "--help --console" gives help.
    for (Program_mode mode : {Program_mode::console, Program_mode::version, Program_mode::help})
        if (asked[static_cast<int>(mode)])
            line.mode = mode;
    return line;
}

std::string usage_text()
{
    // The fixed entries are aligned by hand to the 17 columns that usage_entry indents by.
    std::string text =
        "Usage: hexmarch-server [--console] [--config FILE] [--KEY VALUE]...\n"
        "Serves a game of Hexmarch to up to six players on TCP port " +
        std::to_string(protocol::game_port) +
        ".\n"
        "\n"
        "  --console      no window: operator commands on standard input\n"
        "                 (start, stop, exit, status, explore on|off, attrition on|off,\n"
        "                 disrupt on|off, hide-enemy-vectors on|off, group-bases on|off,\n"
        "                 bases N with N from 1 to 9, games, players, kick 1 SIDE,\n"
        "                 ban ADDRESS [MINUTES], unban ADDRESS, bans, say TEXT);\n"
        "                 end of input exits\n"
        "  --config FILE  read KEY = VALUE lines from FILE; options given here win\n";
    for (const Config_key& key : config_keys())
        text += usage_entry(option_of(key) + " " + std::string(key.value), key.help);
    text += "  -h, --help     show this help and exit\n"
            "  -v, --version  show the version and exit\n";
    return text;
}

}  // namespace hexmarch
