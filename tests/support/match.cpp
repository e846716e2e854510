#include "tests/support/match.h"

#include "game/cell_record.h"
#include "protocol/cell_record.h"

namespace hexmarch::testing {

Match::Match(const Match_rules& rules, unsigned seed) : rules(rules), draws(seed)
{
    server->set_random_source(draws);
    server->initialise(rules.explore, rules.hide_enemy_vectors, rules.attrition, rules.disrupt);
    for (int side : rules.sides) {
        server->place_bases(side, rules.bases, rules.group_bases);
        views[side] = std::make_unique<Board>();
        views[side]->own_side = side;
    }
    ending.reset();
    send_whole_board();
}

void Match::set_brain(int side, int level, unsigned seed) { brains[side] = make_brain_state(level, seed); }

namespace {

// A cell through its 64 bytes and back, as the wire carries it.
protocol::Cell_record through_the_wire(const Cell& cell)
{
    unsigned char bytes[protocol::record_size];
    protocol::encode_record(record_of(cell), bytes);
    protocol::Cell_record parsed;
    protocol::decode_record(bytes, parsed);
    return parsed;
}

}  // namespace

void Match::send_whole_board()
{
    for (int side : rules.sides) {
        Board& view = *views[side];
        view.start_board(server->explore, server->hide_enemy_vectors);
        for (int i = 0; i < cell_count; ++i)
            view.store_board_cell(i, through_the_wire(server->cells[i]));
    }
}

void Match::send_update()
{
    std::array<protocol::Cell_record, cell_count> records;
    int count = 0;
    for (const Cell& c : server->cells)
        if (c.changed)
            records[count++] = through_the_wire(c);
    for (int side : rules.sides)
        for (int k = 0; k < count; ++k)
            views[side]->store_changed_cell(records[k]);
    server->clear_changes();
}

bool Match::step()
{
    if (over)
        return false;
    server->advance(match_tick_seconds);
    ++tick_count;
    send_update();
    ending.observe(*server);
    if (ending.winner() >= 0 || tick_count >= rules.tick_limit) {
        over = true;
        return false;
    }
    for (int side : rules.sides) {
        if (!brains[side])
            continue;
        for (const Player_command& c : decide(*views[side], side, *brains[side])) {
            if (c.kind == Player_command::Kind::mouse)
                server->mouse_command(side, c.code, c.at.x, c.at.y);
            else
                server->key_command(side, c.code, c.at.x, c.at.y);
        }
    }
    return true;
}

Match_result Match::play()
{
    while (step()) {
    }
    Match_result result;
    result.winner = ending.winner();
    result.ticks = tick_count;
    for (const Cell& c : server->cells)
        if (c.owner >= 0 && c.owner < sides && holds(c.owner, c.owner, c.troops, c.is_base))
            ++result.cells[c.owner];
    return result;
}

}  // namespace hexmarch::testing
