#pragma once
// Every fixed word, number and code of the two connections, in one place.
// The client opens the command connection to the game port and sends the
// command words on it; the server answers "connect" with the slot number
// and writes the board words on the back connection the client opened for
// it. Constants only: any thread may use them.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hexmarch::protocol {

// Where the server listens for command connections.
inline constexpr std::int32_t game_port = 3333;

// Client to server, on the command connection.
inline constexpr std::string_view connect_word = "connect";        // connect NAME PORT
inline constexpr std::string_view disconnect_word = "disconnect";  // disconnect
inline constexpr std::string_view key_word = "key";                // key CODE X Y
inline constexpr std::string_view mouse_word = "mouse";            // mouse BUTTON X Y

// Server to client, on the back connection.
inline constexpr std::string_view new_board_word = "new-board";        // + EXPLORE HIDE + 1540 records
inline constexpr std::string_view update_board_word = "update-board";  // + COUNT + COUNT records
inline constexpr std::string_view shut_down_word = "shut-down";

// The key codes the game acts on: the typed character, capitals sent as
// small letters. Any other character is sent as well and does nothing.
inline constexpr std::int32_t key_attack = 'a';
inline constexpr std::int32_t key_fill = 'f';
inline constexpr std::int32_t key_scuttle = 's';

// Mouse button numbers.
inline constexpr std::int32_t button_left = 0;
inline constexpr std::int32_t button_shift_left = 1;
inline constexpr std::int32_t button_right = 2;

// Text rules of both connections: a reader keeps at most this many
// characters of a word (a longer one matches no word), and reads text in
// lines of at most this many characters, carriage returns dropped.
inline constexpr std::size_t longest_word = 255;
inline constexpr std::size_t longest_line = 255;
// What a reader takes a word longer than longest_word for: it contains a
// blank, so it is never a word of either direction.
inline constexpr std::string_view too_long_word = "(too long)";

}  // namespace hexmarch::protocol
