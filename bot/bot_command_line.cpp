/*
 * Turns the program's arguments into one settings record, or into a usage error that says what was
 * wrong. A single pass offers each word to the valued options in turn, then to the flags, and
 * takes what is left as the host. The index is shared with the option matcher, which moves it past
 * a value it consumes. The first bad word ends the pass, while a repeated option simply overwrites
 * its earlier value.
 */
#include "bot/bot_command_line.h"

#include "bot/levels.h"
#include "bot/brain.h"
#include "common/host_argument.h"
#include "common/port_number.h"
#include "protocol/game_list.h"
#include "protocol/player_name.h"
#include "protocol/words.h"

#include <optional>
#include <string_view>
#include <vector>

namespace hexmarch {
namespace {

// "--name" with its value as the next word or joined by '='; nullopt when
// word is not that option.
std::optional<std::string_view> value_of(std::string_view option, std::string_view word, int argc,
                                         const char* const* argv, int& i)
{
    // The next word is taken whatever it looks like, so "--name --port" offers "--port" as the
    // name. With no next word the value is empty, not nullopt: the option still matched, and its
    // own branch judges the empty text.
    if (word == option)
        return i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
    // The '=' must follow directly: "--port=33" gives "33", while "--ports=33" is no match.
    if (word.size() > option.size() && word.starts_with(option) && word[option.size()] == '=')
        return word.substr(option.size() + 1);
    return std::nullopt;
}

Bot_command_line refused(std::string problem)
{
    // Starts from a fresh record, so settings read before the bad word are dropped.
    Bot_command_line result;
    result.action = Bot_command_line::Action::usage_error;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

Bot_command_line parse_bot_command_line(int argc, const char* const* argv)
{
    Bot_command_line result;
    result.port = protocol::game_port;
    bool help = false;
    bool version = false;
    bool have_host = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (const auto value = value_of("--level", word, argc, argv, i)) {
            const auto level = parse_level(*value);
            if (!level)
                return refused("the level must be 0 to 3 or Beginner, Easy, Normal or Hard");
            result.level = *level;
        } else if (const auto value = value_of("--name", word, argc, argv, i)) {
            if (!protocol::usable_name(*value))
                return refused("a name is 1 to 15 letters, digits, '-' and '_', with a letter, and none of the game's message words");
            result.name = *value;
        } else if (const auto value = value_of("--port", word, argc, argv, i)) {
            const auto number = port_number(*value);
            if (!number)
                return refused("--port '" + std::string(*value) + "': a port is a number from 1 to 65535");
            result.port = *number;
        } else if (const auto value = value_of("--game", word, argc, argv, i)) {
            const auto number = protocol::parse_join_game(std::vector<std::string>{std::string(*value)});
            if (!number)
                return refused("--game '" + std::string(*value) + "': a game is a number from 1");
            result.game = *number;
        } else if (const auto value = value_of("--password", word, argc, argv, i)) {
            // Catches both "--password=" and a final "--password"; Bot_player reads an empty
            // password as none given.
            if (value->empty())
                return refused("--password needs the game's password");
            result.password = *value;
        } else if (word == "-h" || word == "--help") {
            help = true;
        } else if (word == "-v" || word == "--version") {
            version = true;
        } else if (word.starts_with('-')) {
            // Must come after the known options; it also keeps a mistyped one from being read as a
            // host.
            return refused("unrecognised option '" + std::string(word) + "'");
        } else if (have_host) {
            return refused("one host at most");
        } else {
            const Host_argument named = read_host_argument(word);
            if (!named.problem.empty())
                return refused(named.problem);
            result.host = named.host;
            have_host = true;
        }
    }
    // Decided only after every word has passed, so "--help --bogus" is still a usage error; help
    // wins over version in either order.
    if (help)
        result.action = Bot_command_line::Action::help;
    else if (version)
        result.action = Bot_command_line::Action::version;
    return result;
}

}  // namespace hexmarch
