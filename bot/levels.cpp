/*
 * Turns a level number into its name and text back into a number, both through level_names, whose
 * slot 0 belongs to lowest_level.
 */
#include "bot/levels.h"

#include <cstddef>

namespace hexmarch {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

}  // namespace

std::optional<int> parse_level(std::string_view text)
{
    // Exactly one digit: "2" gives 2, while "4" and "02" go on to the names and match none.
    if (text.size() == 1 && text[0] >= '0' + lowest_level && text[0] <= '0' + highest_level)
        return text[0] - '0';
    for (int level = lowest_level; level <= highest_level; ++level)
        if (same_word(text, level_names[level - lowest_level]))
            return level;
    return std::nullopt;
}

std::string_view level_name(int level) { return level_names[level - lowest_level]; }

std::string bot_name(int level, int count)
{
    std::string name(level_name(level));
    return count > 1 ? name + "-" + std::to_string(count) : name;
}

}  // namespace hexmarch
