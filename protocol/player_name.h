#pragma once
// Which names announced in "connect" the server passes on to the other
// players: 1 to 15 letters, digits, '-' and '_', with at least one letter
// (so that it never reads as a number), and no word of the protocol or of
// its extensions, so that a reader that skips it never takes it for a
// command. Any other name is shown as "Player N". Pure functions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hexmarch::protocol {

inline constexpr std::size_t longest_name = 15;

bool usable_name(std::string_view name);
// True when word is a word of either direction or of an extension line.
bool is_game_word(std::string_view word);
// The name as a client shows it: the usable name, or "Player N" with N the
// side counted from 1.
std::string shown_name(std::string_view name, std::int32_t side);

}  // namespace hexmarch::protocol
