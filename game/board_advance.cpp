// The rules of one tick. Cells are visited in index order and changed in
// place, so later cells see what earlier cells did in the same tick.

#include "game/board.h"
#include "game/rules.h"

#include <array>
#include <bit>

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

}  // namespace

void Board::advance(double seconds)
{
    contested_cells.clear();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Cell& c = cell(column, row);
            c.grow(seconds);
            march_step(column, row, seconds);
            if (c.troops > 0) {
                if (attrition) {
                    c.changed = true;
                    c.troops -= attrition_rate * seconds;
                }
                flow(column, row, seconds);
            }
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
    Cell& source = cell(column, row);
    // 0..6; 6 serves the directions in the same order as 0.
    const int start = static_cast<int>(random_real(random(), 0, 6)) % 6;
    // Only set vectors do anything, and the source's own vectors do not change
    // here, so visit just those, in turn from start.
    unsigned set = 0;
    for (int d = 0; d < 6; ++d)
        set |= static_cast<unsigned>(source.vectors[d]) << d;
    unsigned turn = ((set >> start) | (set << (6 - start))) & 0x3fu;
    while (turn != 0) {
        const int d = (start + std::countr_zero(turn)) % 6;
        turn &= turn - 1;
        if (!(source.troops > 0))
            return;
        Cell* target = neighbour(column, row, directions[d]);
        if (target == nullptr || target->height < 0)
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
