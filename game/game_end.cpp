/*
 * Tallies the board by owner at each look and compares the result with what earlier looks
 * remembered, to report sides that drop out and a winner. Once won is set, only reset lets another
 * winner be named, but sides that drop out are still reported.
 */
#include "game/game_end.h"

#include "game/board.h"

namespace hexmarch {

bool holds(int side, int owner, double troops, int is_base)
{
    return owner == side && (troops > 0 || is_base == 1);
}

void Game_end::reset()
{
    held_ever.fill(false);
    out.fill(false);
    won = -1;
    time_up = false;
}

End_events Game_end::observe(const Board& board, double game_seconds)
{
    std::array<bool, sides> holding{};
    std::array<int, sides> cells{};
    std::array<double, sides> troops{};
    for (const Cell& c : board.cells)
        if (c.owner >= 0 && c.owner < sides && holds(c.owner, c.owner, c.troops, c.is_base)) {
            holding[c.owner] = true;
            ++cells[c.owner];
            troops[c.owner] += c.troops;
        }

    End_events events;
    int ever = 0;
    int now = 0;
    int alone = -1;
    for (int side = 0; side < sides; ++side) {
        if (holding[side]) {
            held_ever[side] = true;
            // A side that holds a cell again is back in, so losing everything later reports it out
            // once more.
            out[side] = false;
            ++now;
            alone = side;
        } else if (held_ever[side] && !out[side]) {
            out[side] = true;
            events.out.push_back(side);
        }
        ever += held_ever[side] ? 1 : 0;
    }
    // One side alone has won only where somebody else was in the game.
    if (won < 0 && ever >= 2 && now == 1) {
        won = alone;
        events.winner = alone;
    }
    // Game time is a sum of ticks, which may fall short of the limit by a rounding.
    if (won < 0 && limit_seconds > 0 && game_seconds >= limit_seconds - 1e-6 && now > 0) {
        // The strict comparisons leave a full tie with the lower side: at 10 cells each, 60 troops
        // in side 3 beat 50 in side 1, but with 50 each side 1 stays leader.
        int leader = -1;
        for (int side = 0; side < sides; ++side)
            if (holding[side] && (leader < 0 || cells[side] > cells[leader] ||
                                  (cells[side] == cells[leader] && troops[side] > troops[leader])))
                leader = side;
        won = leader;
        time_up = true;
        events.winner = leader;
        events.time_up = true;
    }
    return events;
}

}  // namespace hexmarch
