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

namespace {

// The i-th record of a message, decoded or still in its bytes.
const protocol::Cell_record& record_at(std::span<const protocol::Cell_record> records, std::size_t i,
                                       protocol::Cell_record&)
{
    return records[i];
}

const protocol::Cell_record& record_at(protocol::Record_bytes records, std::size_t i, protocol::Cell_record& scratch)
{
    // The decoder checked the magic already.
    protocol::decode_record(records[i], scratch);
    return scratch;
}

}  // namespace

template <class Records>
void Board::store_board_records(protocol::Board_header header, const Records& records)
{
    // One lock for the whole message: the window waits one board, not 1540 times.
    std::lock_guard guard(cells_lock);
    explore = header.explore;
    hide_enemy_vectors = header.hide_enemy_vectors;
    const std::size_t count = std::min<std::size_t>(records.size(), cell_count);
    protocol::Cell_record scratch;
    for (std::size_t i = 0; i < count; ++i)
        store_board_record(static_cast<int>(i), record_at(records, i, scratch));
}

void Board::store_board(protocol::Board_header header, std::span<const protocol::Cell_record> records)
{
    store_board_records(header, records);
}

void Board::store_board(protocol::Board_header header, protocol::Record_bytes records)
{
    store_board_records(header, records);
}

void Board::start_board(bool new_explore, bool new_hide)
{
    std::lock_guard guard(cells_lock);
    explore = new_explore;
    hide_enemy_vectors = new_hide;
}

void Board::store_board_cell(int index, const protocol::Cell_record& parsed)
{
    std::lock_guard guard(cells_lock);
    store_board_record(index, parsed);
}

void Board::store_board_record(int index, const protocol::Cell_record& parsed)
{
    // The i-th record fills the i-th cell; one naming another cell would
    // move this one, so it is skipped like any broken record.
    const bool fits =
        record_fits_board(parsed) && parsed.column == cells[index].column && parsed.row == cells[index].row;
    cells[index].reset(explore);
    if (fits)
        store_record(parsed, cells[index]);
}

template <class Records>
void Board::store_update_records(const Records& records, std::vector<const Cell*>& touched)
{
    std::lock_guard guard(cells_lock);
    protocol::Cell_record scratch;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const protocol::Cell_record& record = record_at(records, i, scratch);
        if (!record_fits_board(record))
            continue;  // read whole and skipped: the next record is still in step
        Cell& cell = cells[record.row * columns + record.column];
        store_record(record, cell);
        touch(reveal_from(cell), touched);
    }
}

void Board::store_update(std::span<const protocol::Cell_record> records, std::vector<const Cell*>& touched)
{
    store_update_records(records, touched);
}

void Board::store_update(protocol::Record_bytes records, std::vector<const Cell*>& touched)
{
    store_update_records(records, touched);
}

Stored_cell Board::store_changed_cell(const protocol::Cell_record& parsed)
{
    if (!record_fits_board(parsed))
        return {};
    std::lock_guard guard(cells_lock);
    Cell& cell = cells[parsed.row * columns + parsed.column];
    store_record(parsed, cell);
    return reveal_from(cell);
}

void Board::store_compact_board(protocol::Board_header header, std::span<const protocol::Cell_delta> deltas)
{
    std::lock_guard guard(cells_lock);
    explore = header.explore;
    hide_enemy_vectors = header.hide_enemy_vectors;
    for (const protocol::Cell_delta& delta : deltas) {
        if (delta.index >= cell_count)
            continue;
        Cell& cell = cells[delta.index];
        cell.reset(explore);
        store_delta(delta, cell);
    }
}

void Board::store_compact_update(std::span<const protocol::Cell_delta> deltas, std::vector<const Cell*>& touched)
{
    std::lock_guard guard(cells_lock);
    for (const protocol::Cell_delta& delta : deltas) {
        if (delta.index >= cell_count)
            continue;
        Cell& cell = cells[delta.index];
        store_delta(delta, cell);
        touch(reveal_from(cell), touched);
    }
}

void Board::store_delta(const protocol::Cell_delta& delta, Cell& cell)
{
    const protocol::Compact_cell& f = delta.fields;
    if (delta.mask & protocol::compact_owner)
        cell.owner = f.owner;
    if (delta.mask & protocol::compact_troops)
        cell.troops = protocol::troops_of(f);
    if (delta.mask & protocol::compact_base) {
        cell.is_base = f.is_base;
        cell.base_size = protocol::base_size_of(f);
    }
    if (delta.mask & protocol::compact_vectors)
        for (int d = 0; d < 6; ++d)
            cell.vectors[d] = (f.vectors >> d & 1) != 0;
    if (delta.mask & protocol::compact_height)
        cell.height = protocol::height_of(f);
}

void Board::touch(const Stored_cell& stored, std::vector<const Cell*>& touched)
{
    touched.insert(touched.end(), stored.newly_explored.begin(), stored.newly_explored.begin() + stored.newly);
    touched.push_back(stored.target);
}

Stored_cell Board::reveal_from(Cell& cell)
{
    Stored_cell stored;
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
