/*
 * Turns a board and the status facts into the worded rows of a side panel. side_figures is the one
 * step that reads the board; it hands back plain numbers, which side_rows joins with the facts, so
 * that wording and comparing rows need no lock.
 */
#include "client/side_list.h"

#include "client/renderer.h"
#include "game/board.h"
#include "game/game_end.h"
#include "game/side_names.h"

namespace hexmarch {

std::array<Side_figures, sides> side_figures(const Board& board)
{
    std::array<Side_figures, sides> figures{};
    std::lock_guard guard(board.cells_lock);
    for (const Cell& cell : board.cells) {
        // Guards the index below: a cell with no valid owner counts for no side.
        if (cell.owner < 0 || cell.owner >= sides)
            continue;
        Side_figures& side = figures[static_cast<std::size_t>(cell.owner)];
        if (holds(cell.owner, cell.owner, cell.troops, cell.is_base)) {
            ++side.cells;
            side.troops += cell.troops;
        }
        // Stands outside the holds test, so a base counts even where its cell and troops do not.
        if (cell.is_base == 1)
            ++side.bases;
    }
    return figures;
}

std::vector<Side_row> side_rows(const Status_facts& facts, const std::array<Side_figures, sides>& figures,
                                bool hidden_by_fog)
{
    std::vector<Side_row> rows;
    for (std::int32_t side = 0; side < sides; ++side) {
        const auto at = static_cast<std::size_t>(side);
        const bool own = side == facts.own_side;
        // The player's own side gets its row once joined, even while in_play does not list it.
        const bool seen = facts.in_play[at] || facts.left[at] || (own && facts.link == Link_state::joined);
        if (!seen)
            continue;
        Side_row row;
        row.side = side;
        row.colour = side_colours[at];
        row.colour_name = side_names[at];
        // A side that left and is in play again shows its present name, and below it is not called
        // "left".
        row.name = facts.in_play[at] ? facts.names[at] : facts.left_names[at];
        row.own = own;
        row.figures_shown = facts.board_seen && (own || !hidden_by_fog);
        if (row.figures_shown) {
            row.cells = std::to_string(figures[at].cells);
            // The cast cuts the fraction, so 12.9 troops show as "12" and a change to 12.3 leaves
            // the row alike.
            row.troops = std::to_string(static_cast<long>(figures[at].troops));
            row.bases = std::to_string(figures[at].bases);
        }
        // The first match wins: a side both out and held says "out".
        if (side == facts.winner)
            row.state = "winner";
        else if (facts.left[at] && !facts.in_play[at])
            row.state = "left";
        else if (facts.out[at])
            row.state = "out";
        else if (facts.held[at])
            row.state = facts.held_by_computer[at] ? "held by the computer" : "away";
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string side_row_heading(const Side_row& row)
{
    std::string heading = row.colour_name;
    if (!row.name.empty())
        heading += ": " + row.name;
    return row.own ? heading + " (you)" : heading;
}

std::string side_row_figures(const Side_row& row)
{
    const auto counted = [](const std::string& number, const char* one, const char* many) {
        // Compares the text itself: "1" gives "1 cell", "0" gives "0 cells".
        return number + " " + (number == "1" ? one : many);
    };
    std::string figures = row.figures_shown ? counted(row.cells, "cell", "cells") + ", " +
                                                  counted(row.troops, "troop", "troops") + ", " +
                                                  counted(row.bases, "base", "bases")
                                            : std::string("figures hidden by the fog");
    // The state is told even when the figures are hidden.
    return row.state.empty() ? figures : figures + ", " + row.state;
}

bool same_side_rows(const std::vector<Side_row>& a, const std::vector<Side_row>& b)
{
    if (a.size() != b.size())
        return false;
    // The colour and its name are not compared, since side_rows looks both up by side.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].side != b[i].side || a[i].name != b[i].name || a[i].own != b[i].own || a[i].cells != b[i].cells ||
            a[i].troops != b[i].troops || a[i].bases != b[i].bases || a[i].state != b[i].state ||
            a[i].figures_shown != b[i].figures_shown)
            return false;
    return true;
}

}  // namespace hexmarch
