/*
 * Runs one game in ticks: step() advances the server's board, passes its changed cells through the
 * wire encoding into each side's own board, looks for an end and then asks the brains for presses.
 * A brain decides on its side's view, while its presses go to the server's board, so their effect
 * reaches the views with a later tick's update. Updates carry changed cells only, which is why the
 * constructor sends the whole board first.
 */
#include "tests/support/match.h"

#include "game/cell_record.h"
#include "protocol/cell_record.h"

#include <algorithm>
#include <cmath>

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
    ending.set_time_limit(rules.time_limit_seconds);
    send_whole_board();
}

void Match::set_brain(int side, int level, unsigned seed, std::optional<Human_pace> pace)
{
    Player player{make_brain_state(level, seed), pace, 0, {}, 0};
    // Rounding up keeps a press from landing before the reaction time is over: 1.5 s in ticks of
    // 0.4 s is 3.75, so 4 ticks. The 1e-9 stops a rounding error just above a whole number from
    // costing another tick.
    if (pace)
        player.brain.lag_ticks = static_cast<int>(std::ceil(pace->reaction_seconds / match_tick_seconds - 1e-9));
    // Replaces any player the side had, along with its pending presses and applied count.
    players[side] = std::move(player);
}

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
    ending.observe(*server, tick_count * match_tick_seconds);
    // The views already have the final tick's cells here, but the brains get no turn after it.
    if (ending.winner() >= 0 || (rules.tick_limit > 0 && tick_count >= rules.tick_limit)) {
        over = true;
        return false;
    }
    for (int side : rules.sides)
        if (players[side])
            play_side(side, *players[side]);
    return true;
}

void Match::play_side(int side, Player& player)
{
    Brain_state& brain = player.brain;
    if (player.pace) {
        // No saving up: a person who waited still clicks once at a time.
        player.press_credit = std::min(player.press_credit + match_tick_seconds, player.pace->seconds_per_press);
        // At 1 s a press the credit goes 0.4, 0.8 and then 1.0, capped from 1.2, so a press is
        // allowed on the third tick. The 1e-9 absorbs rounding in the sum.
        brain.press_budget = player.press_credit >= player.pace->seconds_per_press - 1e-9 ? 1 : 0;
    }
    const std::vector<Player_command> presses = decide(*views[side], side, brain);
    if (player.pace && !presses.empty())
        player.press_credit -= player.pace->seconds_per_press * static_cast<double>(presses.size());
    for (const Player_command& c : presses)
        player.pending.push_back({tick_count + brain.lag_ticks, c});
    // Presses land in the order they were decided, as only the front is looked at. With a lag of
    // 4, one decided at tick 10 is applied at tick 14; with 0, in the same tick.
    while (!player.pending.empty() && player.pending.front().due_tick <= tick_count) {
        const Player_command& c = player.pending.front().command;
        if (c.kind == Player_command::Kind::mouse)
            server->mouse_command(side, c.code, c.at.x, c.at.y);
        else
            server->key_command(side, c.code, c.at.x, c.at.y);
        player.pending.pop_front();
        ++player.applied;
    }
}

Match_result Match::play()
{
    while (step()) {
    }
    Match_result result;
    result.winner = ending.winner();
    result.time_up = ending.won_at_time_limit();
    result.ticks = tick_count;
    // The owner is checked against the range first because it indexes the array; a cell without an
    // owner has -1.
    for (const Cell& c : server->cells)
        if (c.owner >= 0 && c.owner < sides && holds(c.owner, c.owner, c.troops, c.is_base))
            ++result.cells[c.owner];
    return result;
}

}  // namespace hexmarch::testing
