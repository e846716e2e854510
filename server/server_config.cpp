/*
 * Turns the text of one setting into a field of Server_config. Each setter checks its text, then
 * either stores the value and returns nothing, or returns the rule that was broken and leaves the
 * config as it was. The table of keys ties a name and its usage text to a setter; callers get an
 * entry from config_keys or find_config_key and call its set. A setter sees the text of one key
 * alone, so how two keys relate, such as games and most_games, is outside its checks.
 */
#include "server/server_config.h"

#include "bot/levels.h"
#include "common/port_number.h"

#include <algorithm>
#include <charconv>

namespace hexmarch {
namespace {

// Takes the text only if all of it is one number from low to high, both included. from_chars skips
// no blanks and accepts no plus sign, and the test of end refuses anything left over, so " 10",
// "+10" and "10x" all give nothing.
std::optional<int> whole_number(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for an int leaves value at 0 with end past the digits, so where 0 is in
    // range, as for the time limit, only the test of error refuses it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::string> set_port(Server_config& config, std::string_view text)
{
    const auto number = port_number(text);
    if (!number)
        return "a port is a number from 1 to 65535";
    config.port = *number;
    return std::nullopt;
}

std::optional<std::string> set_speed(Server_config& config, std::string_view text)
{
    const auto number = whole_number(text, 1, fastest_speed);
    if (!number)
        return "the speed is a whole number from 1 to " + std::to_string(fastest_speed);
    config.speed = *number;
    return std::nullopt;
}

std::optional<std::string> set_time_limit(Server_config& config, std::string_view text)
{
    // The lower bound is 0 here, not 1, because 0 is stored as it is and means no limit.
    const auto number = whole_number(text, 0, most_time_limit_minutes);
    if (!number)
        return "the time limit is a whole number of minutes from 0 (no limit) to " +
               std::to_string(most_time_limit_minutes);
    config.time_limit_minutes = *number;
    return std::nullopt;
}

std::optional<std::string> set_log_file(Server_config& config, std::string_view text)
{
    if (text.empty())
        return "the log file needs a name";
    config.log_file = text;
    return std::nullopt;
}

std::optional<std::string> set_metrics(Server_config& config, std::string_view text)
{
    // Tested before the address is parsed; the reset also drops an address that an earlier call
    // had set.
    if (text == "off") {
        config.metrics.reset();
        return std::nullopt;
    }
    const auto address = listen_address(text);
    if (!address)
        return "the metrics address is ADDRESS:PORT (127.0.0.1:9333), a port alone for loopback, or off";
    config.metrics = *address;
    return std::nullopt;
}

std::optional<std::string> set_bans_file(Server_config& config, std::string_view text)
{
    if (text.empty())
        return "the bans file needs a name";
    config.bans_file = text;
    return std::nullopt;
}

std::optional<std::string> set_command_rate(Server_config& config, std::string_view text)
{
    const auto number = whole_number(text, 1, highest_command_rate);
    if (!number)
        return "the command rate is a whole number of commands a second from 1 to " +
               std::to_string(highest_command_rate);
    config.command_rate = *number;
    return std::nullopt;
}

std::optional<std::string> set_spectators(Server_config& config, std::string_view text)
{
    const auto number = whole_number(text, 0, most_spectators);
    if (!number)
        return "the spectators' limit is a whole number from 0 to " + std::to_string(most_spectators);
    config.spectators = *number;
    return std::nullopt;
}

std::optional<std::string> set_replay_directory(Server_config& config, std::string_view text)
{
    if (text.empty())
        return "the replay directory needs a name, or off";
    // The config marks "no replays" with an empty name, so the word off is stored as one. A
    // directory that is really called off can still be given as "./off".
    config.replay_directory = text == "off" ? std::string_view() : text;
    return std::nullopt;
}

std::optional<std::string> set_replay_keep(Server_config& config, std::string_view text)
{
    const auto number = whole_number(text, 1, most_replays_kept);
    if (!number)
        return "the replays kept are a whole number from 1 to " + std::to_string(most_replays_kept);
    config.replay_keep = *number;
    return std::nullopt;
}

std::optional<std::string> set_seat_grace(Server_config& config, std::string_view text)
{
    const auto number = whole_number(text, 0, longest_seat_grace_seconds);
    if (!number)
        return "the seat grace is a whole number of seconds from 0 to " + std::to_string(longest_seat_grace_seconds);
    config.seat_grace_seconds = *number;
    return std::nullopt;
}

std::optional<std::string> set_held_side(Server_config& config, std::string_view text)
{
    // -1 stands for no level, so this word is handled before parse_level sees the text.
    if (text == "still") {
        config.held_side = -1;
        return std::nullopt;
    }
    const auto level = parse_level(text);
    if (!level)
        return "a held side is still, or a level: Beginner, Easy, Normal or Hard";
    config.held_side = *level;
    return std::nullopt;
}

std::optional<std::string> set_games(Server_config& config, std::string_view text)
{
    const auto number = whole_number(text, 1, most_games_at_once);
    if (!number)
        return "the number of games is a whole number from 1 to " + std::to_string(most_games_at_once);
    config.games = *number;
    return std::nullopt;
}

std::optional<std::string> set_most_games(Server_config& config, std::string_view text)
{
    // The same upper bound as for the games opened at the start, so the limit can be set as high
    // as that number can go.
    const auto number = whole_number(text, 1, most_games_at_once);
    if (!number)
        return "the games' limit is a whole number from 1 to " + std::to_string(most_games_at_once);
    config.most_games = *number;
    return std::nullopt;
}

std::optional<std::string> set_idle_close(Server_config& config, std::string_view text)
{
    const auto number = whole_number(text, 1, longest_idle_close_seconds);
    if (!number)
        return "the idle time is a whole number of seconds from 1 to " + std::to_string(longest_idle_close_seconds);
    config.idle_close_seconds = *number;
    return std::nullopt;
}

std::optional<std::string> set_password(Server_config& config, std::string_view text)
{
    // Lets through '!' to '~' only. Bytes above 127 fail whether char is signed (they are
    // negative) or not, so each accepted character is one byte and the size limit counts
    // characters. An empty text passes all_of, hence the separate test for it below.
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
    if (text.empty() || text.size() > longest_password || !printable)
        return "the password is 1 to " + std::to_string(longest_password) + " printable characters without blanks";
    config.password = text;
    return std::nullopt;
}

// The one list of settings: a new key needs a setter above and an entry here. Ranges and defaults
// in the help texts are written by hand, so a changed limit or default in the header must be
// repeated here, while a message such as set_speed's takes its limit from the constant. An entry
// without a fifth value has an empty option, which option_of turns into "--" and the name.
constexpr Config_key keys[] = {
    {"port", "N", "serve on TCP port N (1 to 65535; default 3333)", set_port},
    {"speed", "N", "run the game's clock N times as fast (1 to 10), for quick games against computer players",
     set_speed},
    {"time-limit", "MINUTES",
     "end each game after this much game time, won by the side holding the most cells (default 30; 0: none)",
     set_time_limit},
    {"log-file", "FILE", "append log lines to FILE instead of standard error", set_log_file},
    {"metrics", "ADDRESS:PORT", "serve metrics over HTTP at ADDRESS:PORT (a port alone: loopback; default off)",
     set_metrics},
    {"bans-file", "FILE", "keep bans in FILE across restarts", set_bans_file},
    {"command-rate", "N", "let each connection send N commands a second on average (default 200)",
     set_command_rate},
    {"spectators", "N", "let N clients watch the game at once (0 to 1000; default 16)", set_spectators},
    {"replay-directory", "DIR", "write every game to a replay file in DIR (off: none; default off)",
     set_replay_directory, "--replays"},
    {"replay-keep", "N", "keep the newest N replay files, removing older ones (default 100)", set_replay_keep},
    {"seat-grace-seconds", "N",
     "hold a dropped player's side N seconds for its return (0 to 3600; default 120; 0: not held)", set_seat_grace},
    {"held-side", "still|LEVEL",
     "a held side stands still, or the computer plays it at LEVEL (Beginner to Hard) and keeps it (default still)",
     set_held_side},
    {"games", "N", "open N games at the start (1 to 1000; default 1)", set_games},
    {"most-games", "N", "hold at most N games at once, players' included (1 to 1000; default 16)", set_most_games},
    {"idle-close", "SECONDS",
     "close a game other than the first after SECONDS with nobody in it (default 600)", set_idle_close},
    {"password", "TEXT", "ask every player of the games opened at the start for this password (default none)",
     set_password},
};

}  // namespace

std::span<const Config_key> config_keys() { return keys; }

// "port" gives "--port", while "replay-directory" gives its own "--replays".
std::string option_of(const Config_key& key)
{
    return key.option.empty() ? "--" + std::string(key.name) : std::string(key.option);
}

// Looks for the exact name as the table spells it, without "--" and with case counting; null when
// there is none. The result points into the constant table, so it stays valid and nobody frees it.
const Config_key* find_config_key(std::string_view name)
{
    const auto found = std::find_if(std::begin(keys), std::end(keys), [&](const Config_key& key) { return key.name == name; });
    return found == std::end(keys) ? nullptr : found;
}

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:9333" gives the
// host "[::1]" and the port 9333. Without a colon the whole text is the port. "::1:9333" splits
// into "::1" and 9333, but is refused because its host has colons and no brackets.
std::optional<Listen_address> listen_address(std::string_view text)
{
    const auto colon = text.rfind(':');
    std::string_view host = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
    const std::string_view port_text = colon == std::string_view::npos ? text : text.substr(colon + 1);
    const auto port = port_number(port_text);
    if (!port)
        return std::nullopt;
    // ":9333" and "9333" both arrive here with an empty host, so a port alone is not opened to
    // other machines.
    if (host.empty())
        return Listen_address{"127.0.0.1", *port};
    // More than two characters are required so that "[]" is not stripped down to an empty host.
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    if (bracketed)
        host = host.substr(1, host.size() - 2);
    const std::string address(host);
    // An IPv6 address keeps its colons inside brackets only.
    if (!ip_address_literal(address) || (address.find(':') != std::string::npos) != bracketed)
        return std::nullopt;
    return Listen_address{address, *port};
}

}  // namespace hexmarch
