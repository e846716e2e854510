// What a player's key presses and clicks do to the board. Each acts only on
// the player's own cells, except attack, which is aimed at someone else's.

#include "game/board.h"
#include "game/rules.h"
#include "protocol/words.h"

namespace hexmarch {
namespace {

using protocol::button_left;
using protocol::button_right;
using protocol::button_shift_left;
using protocol::key_attack;
using protocol::key_fill;
using protocol::key_scuttle;

using rules::fill_step;
using rules::fill_troops;
using rules::scuttle_step;

}  // namespace

void Board::key_command(int side, int key_code, std::int32_t px, std::int32_t py)
{
    Cell* c = cell_at_pixel(px, py);
    if (c == nullptr)
        return;
    switch (key_code) {
    case key_attack: attack(side, *c); break;
    case key_fill: fill(side, *c); break;
    case key_scuttle: scuttle(side, *c); break;
    default: break;
    }
}

void Board::mouse_command(int side, int button, std::int32_t px, std::int32_t py)
{
    Cell* c = cell_at_pixel(px, py);
    if (c == nullptr || c->owner != side)
        return;
    switch (button) {
    case button_left: c->toggle_vector(px, py); break;
    case button_shift_left:
        if (c->troops > 0)
            c->start_march(px, py);
        break;
    case button_right: c->set_vector(px, py); break;
    default: break;
    }
}

void Board::attack(int side, Cell& target)
{
    if (target.owner == side)
        return;
    // No changed flags: the new vectors travel with the neighbours' next change.
    for (const Direction d : directions) {
        Cell* n = neighbour(target.column, target.row, d);
        if (n != nullptr && n->owner == side)
            n->vectors[index_of(opposite(d))] = true;
    }
}

void Board::fill(int side, Cell& c)
{
    if (c.owner != side || !(c.troops >= fill_troops))
        return;
    const std::optional<Direction> d = c.first_vector();
    if (!d)
        return;
    Cell* n = neighbour(c.column, c.row, *d);
    if (n == nullptr || !(n->height < 0.0))
        return;
    n->troops = 0.0;
    n->changed = true;
    n->height += fill_step;
}

void Board::scuttle(int side, Cell& c)
{
    if (c.owner != side || c.is_base != 1)
        return;
    c.base_size -= scuttle_step;
    c.changed = true;
    if (c.base_size <= 0.0) {
        c.base_size = 0.0;
        c.is_base = 0;
    }
}

}  // namespace hexmarch
