#include "game/player_view.h"

#include "game/cell_record.h"
#include "protocol/encode.h"

#include <algorithm>
#include <vector>

namespace hexmarch {

Player_view::Player_view(int side, Board_form form) : own_side(side), wire_form(form)
{
    message.reserve(32 + cell_count * protocol::record_size);
    records.reserve(cell_count * protocol::record_size);
}

void Board_records::take(const Board& board)
{
    for (int i = 0; i < cell_count; ++i) {
        full[i] = record_of(board.cells[i]);
        compact[i] = protocol::compact_of(full[i]);
    }
}

protocol::Cell_record Player_view::shown_full(int index, const Board_records& now, bool is_explored) const
{
    protocol::Cell_record record = now.full[index];
    if (!is_explored) {
        // Only where the cell is: the rest as a reset cell has it.
        record.owner = -1;
        record.is_base = 0;
        record.troops = 0;
        record.height = 0;
        record.base_size = 0;
        record.vectors = {};
        return record;
    }
    // The client would draw none of these.
    if (hide_enemy_vectors && record.owner != own_side && !(record.troops > 0))
        record.vectors = {};
    return record;
}

protocol::Compact_cell Player_view::shown_compact(int index, const Board_records& now, bool is_explored) const
{
    if (!is_explored)
        return {};
    protocol::Compact_cell cell = now.compact[index];
    // Troops above 0 stay above 0 in the compact form: the same test.
    if (hide_enemy_vectors && cell.owner != own_side && !(cell.troops > 0))
        cell.vectors = 0;
    return cell;
}

std::string Player_view::encode_board(const Board& board)
{
    if (!own_records)
        own_records = std::make_unique<Board_records>();
    own_records->take(board);
    return encode_board(board, *own_records);
}

std::string Player_view::encode_update(const Board& board)
{
    if (!own_records)
        own_records = std::make_unique<Board_records>();
    own_records->take(board);
    return encode_update(board, *own_records);
}

Player_view::Player_view(Everything, Board_form form) : Player_view(-1, form) { sees_everything = true; }

std::string Player_view::encode_board(const Board& board, const Board_records& now)
{
    explore = board.explore && !sees_everything;
    hide_enemy_vectors = board.hide_enemy_vectors && !sees_everything;
    revealed_cells.reset();
    if (explore)
        explored_cells.reset();
    else
        explored_cells.set();
    message.clear();
    protocol::append_new_board_head(message, {explore, hide_enemy_vectors});
    for (int i = 0; i < cell_count; ++i) {
        if (wire_form == Board_form::full) {
            held[i] = shown_full(i, now, explored_cells[i]);
            protocol::append_record(message, held[i]);
        } else {
            held_compact[i] = shown_compact(i, now, explored_cells[i]);
            protocol::append_compact_board_cell(message, protocol::board_mask(held_compact[i]), held_compact[i]);
        }
    }
    return message;
}

int Player_view::send_if_changed(int i, const Board_records& now, bool is_explored)
{
    if (wire_form == Board_form::full) {
        const protocol::Cell_record record = shown_full(i, now, is_explored);
        if (record == held[i])
            return 0;
        held[i] = record;
        protocol::append_record(records, record);
        return 1;
    }
    const protocol::Compact_cell compact = shown_compact(i, now, is_explored);
    const std::uint8_t mask = protocol::changed_fields(held_compact[i], compact);
    if (mask == 0)
        return 0;
    held_compact[i] = compact;
    protocol::append_compact_update_cell(records, static_cast<std::uint16_t>(i), mask, compact);
    return 1;
}

std::string Player_view::encode_update(const Board& board, const Board_records& now)
{
    // The count is known only at the end: the records are gathered first.
    records.clear();
    int count = 0;

    if (explore) {
        // The own cells the client will reveal at this update: every one it
        // has not seen in its side's hands, since their records now go out.
        std::vector<int> revealers;
        for (int i = 0; i < cell_count; ++i)
            if (board.cells[i].owner == own_side && !revealed_cells[i])
                revealers.push_back(i);
        // What they uncover goes first, with its true contents, so that the
        // client draws each cell right the moment it is explored.
        std::bitset<cell_count> uncovered;
        for (int i : revealers) {
            const Cell& c = board.cells[i];
            const int last_column = std::min(c.column + reveal_columns, columns - 1);
            const int last_row = std::min(c.row + reveal_rows, rows - 1);
            for (int row = std::max(c.row - reveal_rows, 0); row <= last_row; ++row)
                for (int column = std::max(c.column - reveal_columns, 0); column <= last_column; ++column)
                    uncovered.set(row * columns + column);
            uncovered.set(i);
        }
        for (int i : revealers)
            uncovered.reset(i);  // a revealer's own record goes in its place below
        uncovered &= ~explored_cells;
        for (int i = 0; i < cell_count; ++i)
            if (uncovered[i]) {
                explored_cells.set(i);
                count += send_if_changed(i, now, true);
            }
        for (int i : revealers) {
            revealed_cells.set(i);
            explored_cells.set(i);
        }
    }
    for (int i = 0; i < cell_count; ++i)
        count += send_if_changed(i, now, explored_cells[i]);

    message.clear();
    protocol::append_update_head(message, count);
    message += records;
    return message;
}

}  // namespace hexmarch
