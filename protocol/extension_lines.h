#pragma once
// The lines our programs add to the wire beyond the words in words.h, and
// their encoders. Constants and pure functions: any thread may use them.
//
// The rule for every entry: on either connection a reader skips the words it
// does not know, so an extension line is a new word followed by fields, and
// every field is a plain decimal number or a word that is no word of either
// direction (words.h). An extension is never binary, never changes the
// meaning of an existing word, and never needs an answer: a peer that knows
// none of them still plays with ours, both ways.
//
// All but the last two go from the server to the client on the back
// connection, each whole between two messages; those two are the
// one-connection exchange on the command connection (connect_reply.h). A
// side is 0..5; seconds and sides are plain decimals.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hexmarch::protocol {

inline constexpr std::string_view player_word = "player";          // player SIDE NAME
inline constexpr std::string_view side_free_word = "side-free";     // side-free SIDE
inline constexpr std::string_view side_out_word = "side-out";       // side-out SIDE
inline constexpr std::string_view game_over_word = "game-over";     // game-over SIDE
inline constexpr std::string_view game_stopped_word = "game-stopped";
inline constexpr std::string_view game_clock_word = "game-clock";   // game-clock SECONDS
inline constexpr std::string_view time_up_word = "time-up";
inline constexpr std::string_view say_word = "say";                 // say WORD...

// NAME in "player" when the announced name is not usable (player_name.h):
// a number, which no usable name is, so the client shows "Player N".
inline constexpr std::string_view no_name = "0";

// On the command connection (protocol/connect_reply.h): a client asks that
// the boards come on the command connection, and a server grants it.
inline constexpr std::string_view one_connection_word = "one-connection";
inline constexpr std::string_view on_this_connection_word = "on-this-connection";

// In place of a count of fields: any number, up to the line's end.
inline constexpr int any_fields = -1;

struct Extension_line {
    std::string_view word;
    int fields;                // how many follow the word, or any_fields
    std::string_view meaning;  // for the reader of this list
};

inline constexpr std::array<Extension_line, 10> extension_lines{{
    {player_word, 2,
     "SIDE NAME: the side is in play, held by the player of that name; to every client when a player's "
     "\"connect\" completes, and to the new client for each side already in play"},
    {side_free_word, 1, "SIDE: the player of that side has left"},
    {side_out_word, 1, "SIDE: the side held cells in this game and holds none now; it keeps watching"},
    {game_over_word, 1, "SIDE: the side alone holds cells and has won; the game has stopped"},
    {game_stopped_word, 0, "the operator stopped the game"},
    {time_up_word, 0,
     "the game's time limit has come: the \"game-over\" that follows at once names the side holding the "
     "most cells, which has won"},
    {game_clock_word, 1,
     "SECONDS: the game time so far, to a client that joins a running game, before its whole board"},
    {say_word, any_fields,
     "WORD...: a message of the server's operator to every player, its words printable ASCII, a word of "
     "either direction or of this list in double quotes; the whole line at most longest_line"},
    {one_connection_word, 0,
     "client to server, just before \"connect\": nothing can connect back to me, send the boards on this "
     "connection; \"connect NAME\" then comes without a port, which follows on its own line only when no "
     "grant came within a second; a server that skips the word reads that port and connects back as always"},
    {on_this_connection_word, 1,
     "SIDE: server to client, in place of the side alone, to a client that asked: the answer to \"connect\", "
     "after which everything the back connection would carry comes on the command connection and none is opened"},
}};

// Takes the name as "connect" announced it and writes no_name in its place
// unless it is usable, so no line of this list can carry a protocol word.
std::string encode_player(std::int32_t side, std::string_view announced_name);
std::string encode_side_free(std::int32_t side);
std::string encode_side_out(std::int32_t side);
std::string encode_game_over(std::int32_t winner);
std::string encode_game_stopped();
std::string encode_time_up();
std::string encode_game_clock(std::int32_t seconds);
// The operator's text made safe for the line: bytes outside printable ASCII
// are blanks, words that a reader could take for the game's are quoted, and
// the line is cut at a word's end to fit; none when no word is left.
std::optional<std::string> encode_say(std::string_view text);
// The words of a "say" line back as the text to show.
std::string said_text(const std::vector<std::string>& fields);

}  // namespace hexmarch::protocol
