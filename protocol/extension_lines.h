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
// The first thirteen go from the server to the client on the back
// connection, each whole between two messages; the next eight are the
// one-connection, compact-boards, watch and seat exchanges on the command
// connection (connect_reply.h), and the last ten the games of one server on
// the command connection (game_list.h). A side is 0..5; seconds and sides
// are plain decimals.
//
// A mode that changes the bytes themselves is never an extension line and
// never sent unasked: our program asks with an extension line, and only a
// server that grants it in its answer to "connect" switches. A peer that
// knows no extension never asks, so it never sees such bytes.
// negotiated_modes lists each mode, who asks, and the answer that grants it.

#include "protocol/game_list.h"

#include <array>
#include <cstddef>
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
inline constexpr std::string_view game_paused_word = "game-paused";
inline constexpr std::string_view game_resumed_word = "game-resumed";
// Seats (server/seats.h): only to a client that asked for one.
inline constexpr std::string_view seat_token_word = "seat-token";  // seat-token TOKEN SECONDS
inline constexpr std::string_view side_held_word = "side-held";    // side-held SIDE HOLDER
inline constexpr std::string_view side_back_word = "side-back";    // side-back SIDE

// NAME in "player" when the announced name is not usable (player_name.h):
// a number, which no usable name is, so the client shows "Player N".
inline constexpr std::string_view no_name = "0";

// On the command connection (protocol/connect_reply.h): a client asks that
// the boards come on the command connection, and a server grants it.
inline constexpr std::string_view one_connection_word = "one-connection";
inline constexpr std::string_view on_this_connection_word = "on-this-connection";

// On the command connection (protocol/connect_reply.h): a client asks that
// boards and updates come in the compact form (compact_cell.h), and a
// server grants it with one of two answers: the boards come compact on the
// back connection, or (to a client that asked for one connection too) on
// the command connection.
inline constexpr std::string_view compact_boards_word = "compact-boards";
inline constexpr std::string_view compact_side_word = "compact-side";
inline constexpr std::string_view compact_on_this_connection_word = "compact-on-this-connection";

// On the command connection: a client asks to watch, with no side.
inline constexpr std::string_view watch_word = "watch";
// SIDE in the answer to a watcher's "connect": no side.
inline constexpr std::int32_t watcher_side = 6;

// On the command connection, before "connect": a client asks for a seat
// token, or for the seat a token names.
inline constexpr std::string_view seat_wanted_word = "seat-wanted";
inline constexpr std::string_view seat_claim_word = "seat-claim";  // seat-claim TOKEN
// A seat token on the wire: this many lowercase hexadecimal digits.
inline constexpr std::size_t seat_token_digits = 32;
// HOLDER in "side-held": the side stands still, or the computer plays it.
inline constexpr std::int32_t held_still = 0;
inline constexpr std::int32_t held_by_computer = 1;

// In place of a count of fields: any number, up to the line's end.
inline constexpr int any_fields = -1;

struct Extension_line {
    std::string_view word;
    int fields;                // how many follow the word, or any_fields
    std::string_view meaning;  // for the reader of this list
};

inline constexpr std::array<Extension_line, 31> extension_lines{{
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
    {game_paused_word, 0,
     "the operator paused the game: no tick and no update until \"game-resumed\"; the game's clock stands, "
     "and key and mouse commands are refused meanwhile; to a client that joins a paused game after its board"},
    {game_resumed_word, 0, "the paused game runs again; the clock runs on from where it stood"},
    {seat_token_word, 2,
     "TOKEN SECONDS: to a client that asked for a seat, once its \"connect\" completes: the token (32 lowercase "
     "hexadecimal digits) that gives it its side back if its connection drops while a game runs, for SECONDS "
     "after the drop (0: seats are not held)"},
    {side_held_word, 2,
     "SIDE HOLDER: to clients that asked for a seat: the player of SIDE dropped and the side is held for its "
     "return; HOLDER 0: it stands still, 1: the computer plays it meanwhile; a side the computer keeps after "
     "the wait stays so; one that stands still is freed with \"side-free\""},
    {side_back_word, 1, "SIDE: to clients that asked for a seat: the held side's player is back"},
    {one_connection_word, 0,
     "client to server, just before \"connect\": nothing can connect back to me, send the boards on this "
     "connection; \"connect NAME\" then comes without a port, which follows on its own line only when no "
     "grant came within a second; a server that skips the word reads that port and connects back as always"},
    {on_this_connection_word, 1,
     "SIDE: server to client, in place of the side alone, to a client that asked: the answer to \"connect\", "
     "after which everything the back connection would carry comes on the command connection and none is opened"},
    {compact_boards_word, 0,
     "client to server, just before \"connect\" (and after \"one-connection\" when both are asked): send boards "
     "and updates in the compact form; a server that skips it sends the full form"},
    {compact_side_word, 1,
     "SIDE: server to client, in place of the side alone, to a client that asked: the answer to \"connect\", after "
     "which boards and updates on the back connection come in the compact form"},
    {compact_on_this_connection_word, 1,
     "SIDE: as \"on-this-connection SIDE\", and the boards and updates on the command connection come in the "
     "compact form"},
    {watch_word, 0,
     "client to server, before \"connect\" (after the others): only watch; the answer to \"connect\" is as "
     "asked, with SIDE 6 for no side; the boards show everything, as with explore off; key and mouse commands "
     "are refused; a server past its spectators' limit closes the connection"},
    {seat_wanted_word, 0,
     "client to server, before \"connect\": give me a seat token once I have joined (\"seat-token\")"},
    {seat_claim_word, 1,
     "TOKEN: client to server, before \"connect\": give me the seat this token names, with its side, as "
     "\"seat-wanted\" does for the next; a token that names no held seat makes an ordinary join"},
    {list_games_word, 0,
     "client to server, before \"connect\" or on a connection of its own: list this server's games; the answer "
     "is \"game-nonce\", a \"game-entry\" a game and \"games-listed\""},
    {game_proof_word, 2,
     "NONCE PROOF: client to server, before \"join-game\": the game's password proved, PROOF the HMAC-SHA256 "
     "keyed with the password of \"NONCE GAME\", NONCE one this server listed, good once"},
    {join_game_word, 1,
     "GAME: client to server, before \"connect\": this connection goes to that game; a refusal if there is "
     "none, or a proof came and was wrong; else no answer. Without a proof of its password the \"connect\" is "
     "refused, unless a \"seat-claim\" got back a seat of that game"},
    {open_game_word, 9,
     "NAME BASES EXPLORE ATTRITION DISRUPT HIDE GROUP TIME-LIMIT SPEED: client to server, before \"connect\": "
     "open a new game with these options (flags 0 or 1); the answer \"game-opened\" or a refusal"},
    {start_game_word, 0,
     "client to server, after \"connect\": the player who opened the game starts it; from anyone else it is "
     "refused and counted, with no answer"},
    {game_nonce_word, 1, "NONCE: server to client, first in the list: the nonce for a \"game-proof\""},
    {game_entry_word, 14,
     "GAME NAME PLAYERS SPECTATORS STATE PASSWORD BASES EXPLORE ATTRITION DISRUPT HIDE GROUP TIME-LIMIT SPEED: "
     "server to client, one game of the list; STATE waiting, running, paused or over; PASSWORD 1 when it has one"},
    {games_listed_word, 1, "COUNT: server to client: the list is whole, with COUNT games"},
    {game_opened_word, 1, "GAME: server to client: the game asked for is open, and this connection is in it"},
    {game_refused_word, 1,
     "REASON: server to client: no-game, wrong-password, too-many-games or bad-request; the server then "
     "closes the connection"},
}};

// A mode that changes the bytes of the boards' stream.
struct Negotiated_mode {
    std::string_view name;
    std::string_view asked_by;  // who asks, with which line
    std::string_view granted_by;
    std::string_view meaning;
};

inline constexpr std::array<Negotiated_mode, 1> negotiated_modes{{
    {"compact boards", "our client and computer player: \"compact-boards\" before \"connect\"",
     "the answer \"compact-side SIDE\" or \"compact-on-this-connection SIDE\"",
     "after \"new-board\" and \"update-board\" and their text lines come compact cells (compact_cell.h) in "
     "place of 64-byte records; the rest of the stream is unchanged"},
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
std::string encode_game_paused();
std::string encode_game_resumed();
std::string encode_watch();
std::string encode_seat_wanted();
std::string encode_seat_claim(std::string_view token);
std::string encode_seat_token(std::string_view token, std::int32_t seconds);
std::string encode_side_held(std::int32_t side, std::int32_t holder);
std::string encode_side_back(std::int32_t side);
// A token as the wire carries it: seat_token_digits lowercase hex digits.
bool seat_token_shape(std::string_view token);
// The operator's text made safe for the line: bytes outside printable ASCII
// are blanks, words that a reader could take for the game's are quoted, and
// the line is cut at a word's end to fit; none when no word is left.
std::optional<std::string> encode_say(std::string_view text);
// The words of a "say" line back as the text to show.
std::string said_text(const std::vector<std::string>& fields);

}  // namespace hexmarch::protocol
