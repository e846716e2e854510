#pragma once
// The board of 55 x 28 cells with its rule switches. The server runs
// generation, the rules and the player commands on it and encodes it for the
// clients; each client stores the records it gets into its own copy, which
// reports the cells each message changed and revealed, for the client to
// draw. The board itself draws nothing.
//
// A Board is not thread-safe: the server serialises every use under its game
// lock; the client holds cells_lock while it stores a record into a cell and
// while it draws one.

#include "game/cell.h"
#include "game/geometry.h"
#include "game/random.h"
#include "protocol/cell_record.h"
#include "protocol/compact_cell.h"
#include "protocol/encode.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace hexmarch {

// An own cell reveals 3 columns and 2 rows on each side of it.
inline constexpr int reveal_columns = 3;
inline constexpr int reveal_rows = 2;
inline constexpr int reveal_most = (2 * reveal_columns + 1) * (2 * reveal_rows + 1);

// What storing one changed record did: the cell it went into (none for a
// record that does not fit the board) and the cells it made explored, the
// first `newly` of newly_explored (the rest is not set: clearing it for
// every record would cost more than storing the record).
struct Stored_cell {
    const Cell* target = nullptr;
    std::array<const Cell*, reveal_most> newly_explored;
    int newly = 0;
};

struct Placed_base {
    std::int32_t x;
    std::int32_t y;
    std::int32_t side;
};

class Board {
public:
    // Builds the cells at their fixed positions, all reset with explore on.
    Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    std::int32_t own_side = 0;  // client: the local player's side
    std::array<Cell, cell_count> cells;
    bool attrition = false;
    bool disrupt = false;
    bool explore = true;
    bool hide_enemy_vectors = false;

    Index_set contested_cells;              // server: attacked during this tick
    std::vector<Placed_base> placed_bases;  // server: every base of this game, in order
    mutable std::mutex cells_lock;          // client: see above

    Point size() const { return {picture_width, picture_height}; }
    Cell& cell(int column, int row) { return cells[row * columns + column]; }
    const Cell& cell(int column, int row) const { return cells[row * columns + column]; }
    Cell* cell_at_pixel(std::int32_t px, std::int32_t py);
    // The neighbour of cell (column, row) that way; none off the board.
    Cell* neighbour(int column, int row, Direction direction)
    {
        const int i = neighbour_indices[row * columns + column][index_of(direction)];
        return i < 0 ? nullptr : &cells[i];
    }
    const Cell* neighbour(int column, int row, Direction direction) const
    {
        const int i = neighbour_indices[row * columns + column][index_of(direction)];
        return i < 0 ? nullptr : &cells[i];
    }

    // Where random draws come from: the board's own clock-seeded source
    // unless a test sets one that forces the draws.
    Random_source& random() const { return *random_source; }
    void set_random_source(Random_source& source) { random_source = &source; }

    // Generation (game/board_initialise.cpp).
    void initialise(bool explore, bool hide_enemy_vectors, bool attrition, bool disrupt);
    void generate_terrain();
    void place_bases(int side, int number_of_bases, bool group_bases);
    Point find_base_position(int side, int column, int row);
    // A cell without base near (column, row), anywhere when column < 0; none
    // when a bounded search found no such cell.
    Cell* random_free_cell(int column, int row);

    // Rules (game/board_advance.cpp).
    void advance(double seconds);
    void march_step(int column, int row, double seconds);
    void flow(int column, int row, double seconds);

    // Player commands (game/player_commands.cpp).
    void key_command(int side, int key_code, std::int32_t px, std::int32_t py);
    void mouse_command(int side, int button, std::int32_t px, std::int32_t py);
    void attack(int side, Cell& target);
    void fill(int side, Cell& cell);
    void scuttle(int side, Cell& cell);

    // Transfer format, server side (game/board_transfer.cpp): whole
    // messages, "new-board" with the switches and every cell, and
    // "update-board" with the changed cells.
    std::string encode_board() const;
    std::string encode_changes() const;
    void clear_changes();
    // Transfer format, client side: records already decoded. A whole
    // board's switches and its records (the i-th record fills the i-th
    // cell); an update's records, each with the explore reveal, adding to
    // touched every cell it changed or revealed, in the order a drawing
    // must follow (each record's newly explored cells, then its cell).
    // Records that do not fit the board are skipped (a whole board's cell
    // stays reset). Each takes cells_lock once for the whole message.
    void store_board(protocol::Board_header header, std::span<const protocol::Cell_record> records);
    void store_update(std::span<const protocol::Cell_record> records, std::vector<const Cell*>& touched);
    // The same from the records' bytes, each read straight into its cell.
    void store_board(protocol::Board_header header, protocol::Record_bytes records);
    void store_update(protocol::Record_bytes records, std::vector<const Cell*>& touched);
    // The same from the compact form (a whole board's cells by their place,
    // each missing field at its reset value; an update's fields over what
    // the cell holds).
    void store_compact_board(protocol::Board_header header, std::span<const protocol::Cell_delta> deltas);
    void store_compact_update(std::span<const protocol::Cell_delta> deltas, std::vector<const Cell*>& touched);
    // The full form one piece at a time, each taking cells_lock itself.
    void start_board(bool explore, bool hide_enemy_vectors);
    void store_board_cell(int index, const protocol::Cell_record& parsed);
    Stored_cell store_changed_cell(const protocol::Cell_record& parsed);

private:
    // Neighbour indices by cell and direction, -1 off the board: the rules
    // ask for neighbours thousands of times a tick, and cells never move.
    static const std::array<std::array<std::int16_t, 6>, cell_count> neighbour_indices;

    Clock_seeded_random own_draws;

    // Under cells_lock.
    template <class Records>
    void store_board_records(protocol::Board_header header, const Records& records);
    template <class Records>
    void store_update_records(const Records& records, std::vector<const Cell*>& touched);
    void store_board_record(int index, const protocol::Cell_record& parsed);
    static void store_delta(const protocol::Cell_delta& delta, Cell& cell);
    Stored_cell reveal_from(Cell& cell);
    static void touch(const Stored_cell& stored, std::vector<const Cell*>& touched);
    Random_source* random_source = &own_draws;

    // One draw from random(), called straight when it is the board's own.
    int draw() { return random_source == &own_draws ? own_draws.draw() : random_source->draw(); }
    void flow_from(Cell& source, double seconds);
};

}  // namespace hexmarch
