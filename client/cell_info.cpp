/*
 * Turns one board cell into the line of text shown for it, hiding an unexplored cell's contents
 * unless the whole board is shown.
 */
#include "client/cell_info.h"

#include "game/cell.h"
#include "game/side_names.h"

#include <cmath>

namespace hexmarch {

std::string cell_info(const Cell& cell, const Status_facts& facts, bool shown_whole)
{
    if (!cell.explored && !shown_whole)
        return "Unexplored";
    const long height = std::lround(cell.height);
    // The sign is tested before rounding, so a height of -0.3 still reads as water, with depth 0.
    if (cell.height < 0)
        return "Water, depth " + std::to_string(-height);
    std::string text;
    // The range check on owner must come first, since owner then indexes both name tables.
    if (cell.owner >= 0 && cell.owner < sides && (cell.troops > 0 || cell.is_base == 1)) {
        const auto side = static_cast<std::size_t>(cell.owner);
        text = side_names[side];
        if (!facts.names[side].empty())
            text += " (" + facts.names[side] + ")";
        if (cell.owner == facts.own_side)
            text += ", yours";
        text += ": " + std::to_string(static_cast<long>(cell.troops)) + " troops";
    } else {
        text = "Empty land";
    }
    if (cell.is_base == 1)
        text += ", base " + std::to_string(std::lround(cell.base_size)) + "%";
    return text + ", height " + std::to_string(height);
}

}  // namespace hexmarch
