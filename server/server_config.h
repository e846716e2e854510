#pragma once
// What an operator sets for a console server, from the configuration file
// (--config FILE) and the command line, where the same keys are options
// (--port N for "port = N"). One table of keys serves both, the usage text
// and the checks of the documentation. Pure; any thread.

#include "protocol/words.h"
#include "server/game_options.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hexmarch {

// Where a listener is bound: an IP address (IPv4, or IPv6 in brackets) and a
// port.
struct Listen_address {
    std::string host;
    std::int32_t port = 0;
    bool operator==(const Listen_address&) const = default;
};

struct Server_config {
    std::int32_t port = protocol::game_port;
    int speed = 1;  // the game's clock runs this many times as fast
    // Each game ends after this much game time; 0: no limit.
    int time_limit_minutes = Game_options{}.time_limit_minutes;
    // Empty: log lines go to standard error (the journal under systemd).
    std::string log_file;
    // The metrics endpoint; none: off.
    std::optional<Listen_address> metrics;
    // Where bans are kept across restarts; empty: only while the server runs.
    std::string bans_file;
    // Commands a second that one connection may send, on average; the
    // excess is dropped and counted.
    int command_rate = 200;
    // Spectators watching at once; 0: nobody may watch.
    int spectators = 16;
    // Where every game is written as a replay file; empty: none. The
    // newest replay_keep files stay.
    std::string replay_directory;
    int replay_keep = 100;
    // A dropped player's side waits this long for its return; 0: not held.
    int seat_grace_seconds = 120;
    // What a held side does meanwhile: -1 stands still, else the computer
    // plays it at this level (bot/levels.h) and keeps it after the wait.
    int held_side = -1;
    // Games opened at the start, and at most this many at once (at least
    // as many as are opened at the start); a game other than the first with
    // nobody in it closes after idle_close_seconds.
    int games = 1;
    int most_games = 16;
    int idle_close_seconds = 600;
    // Asked of everyone who joins a game opened at the start; empty: none.
    std::string password;
    bool operator==(const Server_config&) const = default;
};

inline constexpr int fastest_speed = 10;
inline constexpr int highest_command_rate = 100000;
inline constexpr int most_spectators = 1000;
inline constexpr int most_replays_kept = 100000;
inline constexpr int longest_seat_grace_seconds = 3600;
inline constexpr int most_games_at_once = 1000;
inline constexpr int longest_idle_close_seconds = 7 * 24 * 3600;
inline constexpr std::size_t longest_password = 128;

struct Config_key {
    std::string_view name;    // "port"; the option is "--port"
    std::string_view value;   // how the usage text shows the value: "N"
    std::string_view help;    // one line for the usage text
    // Sets the key from text; the problem in a few words when it is unusable.
    std::optional<std::string> (*set)(Server_config& config, std::string_view text);
    // The command line's option when it is not "--" and the name.
    std::string_view option = {};
};

// "--port", or the key's own option.
std::string option_of(const Config_key& key);

std::span<const Config_key> config_keys();
const Config_key* find_config_key(std::string_view name);

// "127.0.0.1:9333", "[::1]:9333", or only the port (":9333" or "9333"),
// which binds loopback.
std::optional<Listen_address> listen_address(std::string_view text);

}  // namespace hexmarch
