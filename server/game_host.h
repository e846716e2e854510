#pragma once
// Several games on one server: the first game is a Server opened as ever
// (its network loop, listener, metrics endpoint and report writer serve
// every game), and each further game is a Server on that loop. A
// connection lands in the first game; before "connect" it may list the
// games, prove a game's password, join another game or open a new one
// (protocol/game_list.h), and its handler moves to that game. A newcomer
// that finds no place in the first game waits in a place of another until
// it asks for its game; one that asks for none is closed there as the full
// first game would close it. The operator
// opens games at the start and from the console, up to most_games (the
// first included); players open them too. A game opened after the start
// (by a player or the console) with nobody in it (no player, no spectator,
// no connection) for idle_close_ms closes; the games of the start stay, as
// the operator's configuration asked for them.
//
// Who starts a game: the operator (console "start GAME"), and, for a game a
// player opened, that player by "start-game" once it has joined; anyone
// else's "start-game" is refused and counted. Passwords are the operator's:
// a game that players open has none, since setting one over the wire would
// carry it there.
//
// Threads: open and close from the program's main thread; the operator's
// calls from the console's thread; the handlers' calls on the network loop.
// The table of games is under its own lock, never held while waiting for
// the loop.

#include "protocol/game_list.h"
#include "server/game_options.h"
#include "server/server.h"
#include "server/server_config.h"

#include <asio/steady_timer.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hexmarch {

struct Host_settings {
    int games = 1;  // opened at the start, the first included
    int most_games = 16;
    // A further game with nobody in it this long closes.
    int idle_close_ms = 10 * 60 * 1000;
    // The password of every game opened at the start; empty: none.
    std::string password{};
};

// What an operator's configuration asks of the host.
Host_settings host_settings_from(const Server_config& config);

class Game_host {
public:
    // first_settings: the first game's, which the others copy (with their
    // own speed). options: what the games opened at the start play.
    Game_host(Server_settings first_settings, Host_settings host_settings, Game_options options = {});
    ~Game_host();
    Game_host(const Game_host&) = delete;
    Game_host& operator=(const Game_host&) = delete;

    // Opens the first game (false when its listener cannot be had) and the
    // further games of the settings.
    bool open(Server_view& first_view);
    // The further games, for a first game that its control panel opened.
    void open_further();
    // Closes every game, the first last.
    void close();
    Server& first() { return *first_game; }
    std::int32_t port() const { return first_game->port(); }

    // The operator's.
    // A game by number; none when there is no such game now.
    std::shared_ptr<Server> game(int number);
    std::vector<int> numbers();
    // Opens a game (an empty name: its number's), at the first game's
    // speed unless given: its number, or none at the limit.
    std::optional<int> open_game(std::string name, const Game_options& options, std::optional<int> speed = {});
    // Empty: none. False when there is no such game.
    bool set_password(int number, std::string password);
    // What "start GAME" starts a further game with.
    std::optional<Game_options> options_of(int number);
    // What the game plays, for the list (the console's options at a start).
    void set_options(int number, const Game_options& options);
    std::vector<protocol::Game_entry> entries();

    // The network loop's, for the client handlers.
    // The whole answer to "list-games", with a fresh nonce.
    std::string list_answer();
    struct Admission {
        std::shared_ptr<Server> game;  // none when refused
        protocol::Refusal refusal = protocol::Refusal::no_game;
    };
    // A connection asks to join a game, with the proof it gave.
    Admission admit(int number, const std::optional<protocol::Game_proof>& proof);
    Admission open_for_player(const protocol::Open_request& request);
    // Whether a connection that joined it has to have proved a password.
    bool needs_password(int number);
    // A newcomer the first game has no place for: it waits in another
    // game's place until it asks for its game; false when none has one.
    bool seat_elsewhere(Carried_connection& waiting);
    // The opener's "start-game": false when the game runs already.
    bool start_opened(int number);

private:
    struct Hosted_game {
        std::shared_ptr<Server> server;
        std::string name;
        std::string password{};
        Game_options options;
        int speed = 1;
        bool lasting = false;  // opened at the start: never closed for want of players
        std::optional<std::chrono::steady_clock::time_point> empty_since;
    };

    // Under the games lock.
    std::optional<int> open_locked(std::string name, const Game_options& options, int speed);
    void watch_for_idle_games();
    void close_idle_games();
    std::string fresh_nonce();
    // Takes the nonce: true once, while it is fresh.
    bool take_nonce(const std::string& nonce);

    Server_settings game_settings;
    Host_settings settings;
    Game_options start_options;
    std::shared_ptr<Server> first_game;
    std::optional<asio::steady_timer> idle_timer;

    std::mutex games_lock;
    std::map<int, Hosted_game> games;
    int next_number = 2;
    // Nonces given out and not yet used, with when; bounded.
    std::map<std::string, std::chrono::steady_clock::time_point> nonces;
    bool closed = false;
};

}  // namespace hexmarch
