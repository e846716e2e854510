#pragma once
// One cell on the wire: 64 bytes, little-endian, doubles as IEEE 754
// binary64, built and parsed field by field so that the layout is the same
// whatever the compiler and the machine's byte order.
//
//   offset  size  content
//        0     4  magic 12345678 (bytes 4E 61 BC 00)
//        4     4  column
//        8     4  row
//       12     4  owner (-1 for none)
//       16     4  is_base (0 or 1)
//       20     4  zero
//       24     8  troops
//       32     8  height
//       40     8  base_size
//       48     4  x
//       52     4  y
//       56     6  vectors, directions 0..5, one byte each (0 or 1)
//       62     2  zero
//
// Not carried: changed, explored, marching, revealed, the march order and
// the attackers.

#include <array>
#include <cstdint>

namespace hexmarch {

class Cell;
class Socket;

inline constexpr std::int32_t cell_record_magic = 12345678;
inline constexpr int cell_record_size = 64;

struct Cell_record {
    std::array<std::uint8_t, cell_record_size> bytes{};
};

// The record of a cell, its padding zero.
Cell_record make_cell_record(const Cell& cell);
// Stores the carried fields into cell and leaves the others alone; false,
// with cell untouched, when the record does not start with the magic.
bool parse_cell_record(const Cell_record& record, Cell& cell);

// Whether a parsed record may be applied to a board: a cell on the board,
// an owner -1..5, is_base 0 or 1, finite troops, height and base strength.
// Anything else would let a broken peer write outside the board or hand
// the renderer an index outside its colour table.
bool record_fits_board(const Cell& parsed);

// One record with one write_binary of 64 bytes.
void write_cell(Socket& socket, const Cell& cell);
// One read_binary of 64 bytes into cell; throws Exception "Data
// transmission sync lost" when the magic is wrong (the stream is shifted).
void read_cell(Socket& socket, Cell& cell);

}  // namespace hexmarch
