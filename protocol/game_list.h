#pragma once
// The games of one server: the lines on the command connection, before
// "connect", with which our client and computer player learn a server's
// games, open one, prove a game's password and choose one; and "start-game"
// after it, with which a game's opener starts it. Words, encoders and
// parsers; pure functions, any thread.
//
// Client to server (each its own line, fields as listed):
//   list-games                  the answer: "game-nonce NONCE", then a
//                               "game-entry" line a game, then
//                               "games-listed COUNT"
//   game-proof NONCE PROOF      before "join-game": PROOF is the hexadecimal
//                               HMAC-SHA256 keyed with the game's password
//                               of "NONCE GAME" (game_proof); NONCE one the
//                               server gave, good for one use
//   join-game GAME              this connection goes to that game; no answer
//                               unless refused
//   open-game NAME OPTIONS...   a new game with these options; the answer
//                               "game-opened GAME" (and the connection goes
//                               there) or a refusal
//   start-game                  after "connect": the opener starts its game
// Server to client: "game-refused REASON" is a refusal, after which the
// server closes the connection.
// A server that knows none of this skips every word of it and its fields
// (numbers, and words that are no word of the game), and the connection
// stays in the first game. A peer that never asks never sees any of it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hexmarch::protocol {

inline constexpr std::string_view list_games_word = "list-games";
inline constexpr std::string_view game_proof_word = "game-proof";
inline constexpr std::string_view join_game_word = "join-game";
inline constexpr std::string_view open_game_word = "open-game";
inline constexpr std::string_view start_game_word = "start-game";
inline constexpr std::string_view game_nonce_word = "game-nonce";
inline constexpr std::string_view game_entry_word = "game-entry";
inline constexpr std::string_view games_listed_word = "games-listed";
inline constexpr std::string_view game_opened_word = "game-opened";
inline constexpr std::string_view game_refused_word = "game-refused";

// The requests the server reads on the command connection, with how many
// fields follow each (command_decoder.h).
struct Game_request_word {
    std::string_view word;
    int fields;
};
inline constexpr Game_request_word game_request_words[] = {
    {list_games_word, 0}, {game_proof_word, 2}, {join_game_word, 1}, {open_game_word, 9}, {start_game_word, 0},
};

// Why a request was refused: one word each.
enum class Refusal { no_game, wrong_password, too_many_games, bad_request };
std::string_view refusal_word(Refusal refusal);
std::optional<Refusal> refusal_from(std::string_view word);

enum class Game_state { waiting, running, paused, over };
std::string_view state_word(Game_state state);

// A game's options as the wire carries them; the server checks them.
struct Table_options {
    int bases = 2;
    bool explore = true;
    bool attrition = true;
    bool disrupt = false;
    bool hide_enemy_vectors = true;
    bool group_bases = true;
    int time_limit_minutes = 30;
    int speed = 1;
    friend bool operator==(const Table_options&, const Table_options&) = default;
};

struct Game_entry {
    std::int32_t number = 1;
    std::string name;
    int players = 0;
    int spectators = 0;
    Game_state state = Game_state::waiting;
    bool password = false;
    Table_options options;
    friend bool operator==(const Game_entry&, const Game_entry&) = default;
};

// What the server lists: the nonce for this connection's proof, and the games.
struct Game_list {
    std::string nonce;
    std::vector<Game_entry> games;
};

// A game's name: as a player's name (player_name.h).
bool usable_game_name(std::string_view name);
std::string default_game_name(std::int32_t number);

// The proof of a password for one game, against one nonce.
std::string game_proof(std::string_view password, std::string_view nonce, std::int32_t game);
// A nonce or proof as it may come: hexadecimal, 1 to 64 digits.
bool hex_word(std::string_view word);

// Client to server.
std::string encode_list_games();
std::string encode_game_proof(std::string_view nonce, std::string_view proof);
std::string encode_join_game(std::int32_t game);
// The name must be usable (usable_game_name).
std::string encode_open_game(std::string_view name, const Table_options& options);
std::string encode_start_game();

// Server to client.
std::string encode_game_nonce(std::string_view nonce);
std::string encode_game_entry(const Game_entry& entry);
std::string encode_games_listed(std::size_t count);
std::string encode_game_opened(std::int32_t game);
std::string encode_game_refused(Refusal refusal);

// The requests' fields (after the word) as the server reads them; none
// when they do not fit.
std::optional<std::int32_t> parse_join_game(std::span<const std::string> fields);
struct Game_proof {
    std::string nonce;
    std::string proof;
};
std::optional<Game_proof> parse_game_proof(std::span<const std::string> fields);
struct Open_request {
    std::string name;
    Table_options options;
};
// The options' ranges are the server's to check.
std::optional<Open_request> parse_open_game(std::span<const std::string> fields);

// One line of the server's answers, as our client reads it, carriage
// returns already dropped.
struct Lobby_line {
    enum class Kind { nonce, entry, listed, opened, refused, other };
    Kind kind = Kind::other;
    std::string nonce;
    Game_entry entry;
    std::int32_t number = 0;  // listed: the count; opened: the game
    Refusal refusal = Refusal::bad_request;
};
Lobby_line parse_lobby_line(std::string_view line);

// Reads the answer to "list-games" from bytes, a line at a time, bounded:
// lines longer than longest_line are malformed; at most most_listed games.
class Game_list_reader {
public:
    static constexpr std::size_t most_listed = 1000;
    enum class Status { more, done, refused, malformed };
    Status feed(std::string_view bytes);
    const Game_list& list() const { return read; }
    Refusal refusal() const { return refused_for; }

private:
    Status take_line();
    std::string line;
    Game_list read;
    Refusal refused_for = Refusal::bad_request;
    Status status = Status::more;
};

}  // namespace hexmarch::protocol
