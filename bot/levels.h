#pragma once
// The computer player's levels by number and by name. The numbers are what
// "--level" has always taken (1 to 3); Beginner, below them, is 0:
//
//   0 Beginner  plays slowly and holds back: for a first game
//   1 Easy      expands and defends
//   2 Normal    also gathers behind its fronts and picks on the weakest
//   3 Hard      also chooses its targets and waits until it is strong enough
//
// Pure functions and constants; any thread. Here rather than in the brain so
// that the server can check a level without linking a brain.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hexmarch {

inline constexpr int lowest_level = 0;
inline constexpr int highest_level = 3;
inline constexpr int beginner_level = 0;
inline constexpr int default_level = 2;

inline constexpr std::array<std::string_view, highest_level - lowest_level + 1> level_names{
    "Beginner", "Easy", "Normal", "Hard"};

// A level as a number ("0" to "3") or a name in any case ("easy"); none otherwise.
std::optional<int> parse_level(std::string_view text);
// "Normal"; the number's name must be in range.
std::string_view level_name(int level);
// The name of the count-th computer player of a level, from 1: "Easy", "Easy-2".
std::string bot_name(int level, int count);

}  // namespace hexmarch
