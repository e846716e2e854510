// The board on the wire: the server encodes a whole board or its changed
// cells; the client stores the records it decoded into its own board,
// applies the explore reveal and says which cells changed.
#include "game/board.h"
#include "game/cell_record.h"
#include "protocol/encode.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace hexmarch {

namespace {

static_assert(cell_count == protocol::board_records);

}  // namespace

std::string Board::encode_board() const
{
    std::string message;
    message.reserve(32 + cell_count * protocol::record_size);
    protocol::append_new_board_head(message, {explore, hide_enemy_vectors});
    for (const Cell& cell : cells)
        protocol::append_record(message, record_of(cell));
    return message;
}

std::string Board::encode_changes() const
{
    // One pass picks the cells, so the count always matches the records
    // (the caller holds the game lock, the flags cannot change meanwhile).
    std::array<const Cell*, cell_count> changed_cells;
    int count = 0;
    for (const Cell& cell : cells)
        if (cell.changed)
            changed_cells[count++] = &cell;
    std::string message;
    message.reserve(32 + count * protocol::record_size);
    protocol::append_update_head(message, count);
    for (int i = 0; i < count; ++i)
        protocol::append_record(message, record_of(*changed_cells[i]));
    return message;
}

void Board::clear_changes()
{
    for (Cell& cell : cells)
        cell.changed = false;
}

void Board::store_board(protocol::Board_header header, std::span<const protocol::Cell_record> records)
{
    start_board(header.explore, header.hide_enemy_vectors);
    const std::size_t count = std::min<std::size_t>(records.size(), cell_count);
    for (std::size_t i = 0; i < count; ++i)
        store_board_cell(static_cast<int>(i), records[i]);
}

void Board::start_board(bool new_explore, bool new_hide)
{
    std::lock_guard guard(cells_lock);
    explore = new_explore;
    hide_enemy_vectors = new_hide;
}

void Board::store_board_cell(int index, const protocol::Cell_record& parsed)
{
    // The i-th record fills the i-th cell; one naming another cell would
    // move this one, so it is skipped like any broken record.
    const bool fits =
        record_fits_board(parsed) && parsed.column == cells[index].column && parsed.row == cells[index].row;
    std::lock_guard guard(cells_lock);
    cells[index].reset(explore);
    if (fits)
        store_record(parsed, cells[index]);
}

void Board::store_update(std::span<const protocol::Cell_record> records, std::vector<const Cell*>& touched)
{
    for (const protocol::Cell_record& record : records) {
        const Stored_cell stored = store_changed_cell(record);
        if (stored.target == nullptr)
            continue;
        touched.insert(touched.end(), stored.newly_explored.begin(), stored.newly_explored.begin() + stored.newly);
        touched.push_back(stored.target);
    }
}

Stored_cell Board::store_changed_cell(const protocol::Cell_record& parsed)
{
    Stored_cell stored;
    if (!record_fits_board(parsed))
        return stored;  // read whole and skipped: the next record is still in step

    std::lock_guard guard(cells_lock);
    Cell& cell = cells[parsed.row * columns + parsed.column];
    store_record(parsed, cell);
    stored.target = &cell;
    // An own cell lights up its surroundings once; only a new board
    // makes them unexplored again.
    if (explore && cell.owner == own_side && !cell.revealed) {
        cell.explored = true;
        cell.revealed = true;
        const int last_column = std::min(cell.column + reveal_columns, columns - 1);
        const int last_row = std::min(cell.row + reveal_rows, rows - 1);
        for (int row = std::max(cell.row - reveal_rows, 0); row <= last_row; ++row)
            for (int column = std::max(cell.column - reveal_columns, 0); column <= last_column; ++column) {
                Cell& around = cells[row * columns + column];
                if (!around.explored) {
                    around.explored = true;
                    stored.newly_explored[stored.newly++] = &around;
                }
            }
    }
    return stored;
}

}  // namespace hexmarch
