#pragma once
// A cell as the wire carries it (protocol/cell_record.h holds the layout):
// the board's cells to and from the protocol's records. Pure functions.
//
// Not carried: changed, explored, marching, revealed, the march order and
// the attackers.

#include "protocol/cell_record.h"

namespace hexmarch {

class Cell;

protocol::Cell_record record_of(const Cell& cell);
// Stores the carried fields into cell and leaves the others alone.
void store_record(const protocol::Cell_record& record, Cell& cell);

// Whether a record may be applied to a board: a cell on the board at its
// own x and y, an owner -1..5, is_base 0 or 1, and troops, height and base
// strength inside the ranges the rules keep them in (troops a little below
// 0 too, as attrition leaves them). Anything else would let a broken peer
// write outside the board or hand the renderer numbers that overflow its
// pixel and colour arithmetic.
bool record_fits_board(const protocol::Cell_record& record);

}  // namespace hexmarch
