// The rules of one tick. Cells are visited in index order and changed in
// place, so later cells see what earlier cells did in the same tick.

#include "game/board.h"
#include "game/rules.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace hexmarch {
namespace {

using rules::attrition_rate;
using rules::base_reserve;
using rules::captured_troops;
using rules::defender_loss;
using rules::flow_level;
using rules::flow_per_height;
using rules::loss_rate;
using rules::march_step_delay;
using rules::production_per_size;

constexpr double troop_cap = most_troops;

// The six vector flags as bits 0..5, for a tick that visits only the set ones.
unsigned vector_bits(const std::array<bool, 6>& vectors)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Each flag is a byte 0 or 1; the multiply gathers byte i into bit
        // 56 + i, and no two partial products meet, so nothing carries. Two
        // loads as wide as the flags: one wider load of bytes stored one by
        // one would stall on the stores.
        std::uint32_t low = 0;
        std::uint16_t high = 0;
        std::memcpy(&low, vectors.data(), sizeof low);
        std::memcpy(&high, vectors.data() + sizeof low, sizeof high);
        const std::uint64_t bytes = low | std::uint64_t{high} << 32;
        return static_cast<unsigned>((bytes * 0x0102040810200000u) >> 56) & 0x3fu;
    } else {
        unsigned set = 0;
        for (int d = 0; d < 6; ++d)
            set |= static_cast<unsigned>(vectors[d]) << d;
        return set;
    }
}

// The direction a cell's flow starts from for a draw r: the scaled draw
// 0..6 truncated, where 6 serves the directions in the same order as 0.
constexpr int scaled_start(int r)
{
    return static_cast<int>(scaled_draw(r, 0, 6)) % 6;
}

// The same in whole numbers, which the tick waits on far less; the compiler
// checks below that the two agree for every draw.
constexpr int flow_start(int r)
{
    return r == max_draw ? 0 : r * 6 / max_draw;
}

constexpr bool same_start_for_every_draw()
{
    for (int r = 0; r <= max_draw; ++r)
        if (flow_start(r) != scaled_start(r))
            return false;
    return true;
}
static_assert(same_start_for_every_draw());

}  // namespace

// Inlined: advance calls it for every cell with troops.
[[gnu::always_inline]] inline void Board::flow_from(Cell& source, double seconds)
{
    // Drawn for every cell with troops, vectors or not, so the draws stay in
    // step.
    const int start = flow_start(draw());
    // Only set vectors do anything, and the source's own vectors do not change
    // here, so visit just those, in turn from start.
    const unsigned set = vector_bits(source.vectors);
    unsigned turn = ((set >> start) | (set << (6 - start))) & 0x3fu;
    const auto& around = neighbour_indices[source.index()];
    while (turn != 0) {
        int d = start + std::countr_zero(turn);
        if (d >= 6)
            d -= 6;
        turn &= turn - 1;
        if (!(source.troops > 0))
            return;
        if (around[d] < 0)
            continue;
        Cell* target = &cells[around[d]];
        if (target->height < 0)
            continue;
        if (target->owner != source.owner) {
            if (target->troops > 0) {
                // An attack moves no troops; the fight is settled after the sweep.
                if (disrupt)
                    target->clear_vectors();
                target->attackers.insert(&source);
                contested_cells.insert(target->index());
                continue;
            }
            target->clear_vectors();
        }
        if (target->troops == troop_cap)
            continue;
        double amount = ((source.height - target->height) * flow_per_height + flow_level) * seconds;
        if (!(amount > 0))
            continue;
        const double available = source.troops - (source.is_base == 1 ? base_reserve : 0);
        if (amount > available) {
            if (!(available > 0))
                continue;
            amount = available;
        }
        if (amount + target->troops > troop_cap)
            amount = troop_cap - target->troops;
        source.troops -= amount;
        target->troops += amount;
        target->changed = true;
        source.changed = true;
        target->owner = source.owner;
        if (target->troops > troop_cap)
            target->troops = troop_cap;
        if (source.troops < 0)
            source.troops = 0;
    }
}

void Board::advance(double seconds)
{
    contested_cells.clear();
    for (Cell& c : cells) {
        c.grow(seconds);
        if (c.marching)
            march_step(c.column, c.row, seconds);
        if (c.troops > 0) {
            if (attrition) {
                c.changed = true;
                c.troops -= attrition_rate * seconds;
            }
            flow_from(c, seconds);
        }
    }
    contested_cells.for_each([this, seconds](int index) { cells[index].resolve_combat(seconds); });
}

void Cell::grow(double seconds)
{
    if (is_base != 1 || !(troops < troop_cap))
        return;
    troops += base_size * production_per_size * seconds;
    if (troops > troop_cap)
        troops = troop_cap;
    changed = true;
}

void Board::march_step(int column, int row, double seconds)
{
    Cell& from = cell(column, row);
    if (!from.marching)
        return;
    Cell* to = neighbour(column, row, from.march_direction);
    if (to == nullptr || to->height < 0 || (to->troops > 0 && to->owner != from.owner)) {
        from.marching = false;
        return;
    }
    from.march_timer -= seconds;
    if (from.march_timer > 0)
        return;
    // The order waits here, timer run out, until troops arrive.
    if (!(from.troops > 0))
        return;
    to->clear_vectors();
    to->marching = true;
    from.marching = false;
    to->march_timer = march_step_delay;
    from.vectors[index_of(from.march_direction)] = true;
    to->march_direction = from.march_direction;
}

void Board::flow(int column, int row, double seconds)
{
    flow_from(cell(column, row), seconds);
}

void Cell::resolve_combat(double seconds)
{
    // Totals by side, indexed owner + 1 so that an unowned attacker cannot
    // fall outside the table.
    std::array<double, sides + 1> total{};
    int winner = 0;
    double strongest = 0;
    for (const Cell* a : attackers) {
        total[a->owner + 1] += a->troops;
        if (a->troops > 0 && a->troops > strongest) {
            strongest = a->troops;
            winner = a->owner;
        }
    }
    // Attackers' troops never go below 0, so the side total of an attacker
    // with troops is positive and x is positive by the loop condition:
    // neither division can be by zero.
    for (Cell* a : attackers) {
        if (!(troops > 0))
            break;
        if (!(a->troops > 0))
            continue;
        const double x = troops;
        const double t = total[a->owner + 1];
        const double strength = a->troops;
        troops = x - (t / x) * strength * defender_loss * seconds * loss_rate;
        a->troops = strength - (x / t) * x * seconds * loss_rate;
        if (troops < 0)
            troops = 0;
        if (a->troops < 0)
            a->troops = 0;
        a->changed = true;
    }
    changed = true;
    attackers.clear();
    if (!(troops > 0)) {
        troops = captured_troops;
        owner = winner;
        clear_vectors();
    }
}

}  // namespace hexmarch
