#pragma once
// The compact form of a cell, for a connection that negotiated it
// (extension_lines.h, compact_boards_word): only the fields that changed,
// numbers in fixed point. Pure functions and a small value type: any thread.
//
// One cell, little-endian:
//   update only   2  cell index, row * 55 + column, below 1540
//                 1  mask of the fields that follow, in this order:
//   0x01 owner    1  int8, -1..5
//   0x02 troops   2  int16, troops * 256, -256..25600
//   0x04 base     3  uint8 is_base (0 or 1), int16 base_size * 256, 0..25600
//   0x08 vectors  1  bit d for direction d, 0..63
//   0x10 height   2  int16, height * 256, -25600..25600
// Other mask bits are never set. In an update the mask is never 0; in a
// whole board, where the index is the place, each missing field has its
// value after a cell's reset (no owner, no troops, no base, no vectors,
// height 0).
//
// The message heads are the full form's ("new-board" and its switches,
// "update-board" and its count, each a text line); only the records differ.

#include "protocol/cell_record.h"
#include "protocol/encode.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace hexmarch::protocol {

inline constexpr std::uint8_t compact_owner = 0x01;
inline constexpr std::uint8_t compact_troops = 0x02;
inline constexpr std::uint8_t compact_base = 0x04;
inline constexpr std::uint8_t compact_vectors = 0x08;
inline constexpr std::uint8_t compact_height = 0x10;
inline constexpr std::uint8_t compact_fields = 0x1F;
inline constexpr std::size_t longest_compact_cell = 2 + 1 + 1 + 2 + 3 + 1 + 2;

// A cell as the compact form holds it: fixed-point numbers, vectors as bits.
struct Compact_cell {
    std::int8_t owner = -1;
    std::int16_t troops = 0;
    std::uint8_t is_base = 0;
    std::int16_t base_size = 0;
    std::uint8_t vectors = 0;
    std::int16_t height = 0;

    friend bool operator==(const Compact_cell&, const Compact_cell&) = default;
};

// One cell of a message: its index and the fields the mask names.
struct Cell_delta {
    std::uint16_t index = 0;
    std::uint8_t mask = 0;
    Compact_cell fields;
};

// The record's fields as the compact form carries them. Troops above 0
// stay above 0 (a speck of troops still holds the cell); the rest rounds.
Compact_cell compact_of(const Cell_record& record);
// The fields of mask that differ between two cells.
std::uint8_t changed_fields(const Compact_cell& was, const Compact_cell& now);
double troops_of(const Compact_cell& cell);
double base_size_of(const Compact_cell& cell);
double height_of(const Compact_cell& cell);

// Appends the cell's fields that mask names, after its index for an update.
void append_compact_update_cell(std::string& out, std::uint16_t index, std::uint8_t mask, const Compact_cell& cell);
void append_compact_board_cell(std::string& out, std::uint8_t mask, const Compact_cell& cell);
// The mask a whole board sends for the cell: the fields not at their reset value.
std::uint8_t board_mask(const Compact_cell& cell);

// Whole messages: a board of board_records cells (the caller's duty), an
// update of any number of deltas.
std::string encode_compact_new_board(Board_header header, std::span<const Compact_cell> cells);
std::string encode_compact_update(std::span<const Cell_delta> deltas);

// Reads one cell a byte run at a time, however the bytes are split: at most
// longest_compact_cell of them are kept.
class Compact_cell_reader {
public:
    enum class Step { more, cell, malformed };
    // with_index: an update's cell, else a whole board's.
    void start(bool with_index);
    // Takes bytes from data[at] on, moving at past those it took.
    Step feed(const unsigned char* data, std::size_t size, std::size_t& at);
    const Cell_delta& delta() const { return current; }

private:
    bool with_index = true;
    unsigned char held[longest_compact_cell] = {};
    std::size_t have = 0;
    std::size_t wanted = 0;  // bytes this cell takes, known once its mask is
    Cell_delta current;

    bool finish();
};

}  // namespace hexmarch::protocol
