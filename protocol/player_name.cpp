/*
 * Decides whether an announced name may be shown as it stands, by its length, its characters and
 * the protocol's word lists, and otherwise puts a numbered name in its place.
 */
#include "protocol/player_name.h"

#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <algorithm>

namespace hexmarch::protocol {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_character(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

constexpr std::string_view protocol_words[] = {connect_word, disconnect_word, key_word,       mouse_word,
                                               new_board_word, update_board_word, shut_down_word};

}  // namespace

bool usable_name(std::string_view name)
{
    if (name.empty() || name.size() > longest_name)
        return false;
    // "42" and "-_" fail for want of a letter, while "p2" passes.
    if (!std::all_of(name.begin(), name.end(), is_name_character) || std::none_of(name.begin(), name.end(), is_letter))
        return false;
    return !is_game_word(name);
}

bool is_game_word(std::string_view word)
{
    // The match is exact, case included, over the whole word.
    for (std::string_view game_word : protocol_words)
        if (word == game_word)
            return true;
    for (const Extension_line& line : extension_lines)
        if (word == line.word)
            return true;
    return false;
}

std::string shown_name(std::string_view name, std::int32_t side)
{
    if (usable_name(name))
        return std::string(name);
    // Side 0 becomes "Player 1"; its space keeps usable_name from accepting this form as an
    // announced name.
    return "Player " + std::to_string(side + 1);
}

}  // namespace hexmarch::protocol
