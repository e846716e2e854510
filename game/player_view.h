#pragma once
// What one player's client holds of the board, kept by the server so that
// each client is sent only what its player may see and only what changed.
// In explore mode a cell stays blank on the wire (no owner, no troops, no
// base, no vectors, height 0) until the client explores it by its own
// reveal rule, applied here to exactly what this client was sent; the cell
// then goes out with its true contents in the same update, ahead of the
// records whose reveal uncovers it. With hidden enemy vectors the vectors
// the client would not draw are not sent. A cell goes out in an update only
// when a field the client stores differs from what it was last sent, in the
// full form to the last bit, in the compact form at the compact form's
// resolution.
//
// One view per client, used under the game lock with the board it reads.

#include "game/board.h"
#include "protocol/cell_record.h"
#include "protocol/compact_cell.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

namespace hexmarch {

enum class Board_form { full, compact };

// Every cell's record in both forms, taken once per message for all the
// views that encode it, so that each view only compares.
struct Board_records {
    std::array<protocol::Cell_record, cell_count> full;
    std::array<protocol::Compact_cell, cell_count> compact;

    void take(const Board& board);
};

class Player_view {
public:
    Player_view(int side, Board_form form);
    // A spectator's: no side, and the whole board as it stands, as with
    // explore and hidden vectors off, whatever the game's options.
    struct Everything {};
    Player_view(Everything, Board_form form);

    int side() const { return own_side; }
    Board_form form() const { return wire_form; }

    // "new-board" and every cell as this client may see it; from now on
    // the view holds what that whole board gave the client.
    std::string encode_board(const Board& board, const Board_records& now);
    // "update-board" and the cells this client holds otherwise than it may
    // now see them, each record once, the newly explored ones first.
    std::string encode_update(const Board& board, const Board_records& now);
    // The same, taking the board's records for this view alone.
    std::string encode_board(const Board& board);
    std::string encode_update(const Board& board);

    bool explored(int index) const { return explored_cells[index]; }

private:
    int own_side;
    bool sees_everything = false;
    Board_form wire_form;
    bool explore = true;
    bool hide_enemy_vectors = false;
    std::bitset<cell_count> explored_cells;
    std::bitset<cell_count> revealed_cells;
    std::array<protocol::Cell_record, cell_count> held{};
    std::array<protocol::Compact_cell, cell_count> held_compact{};
    std::string message;
    std::string records;  // an update's, before its count

    std::unique_ptr<Board_records> own_records;  // for the overloads without
    // The cell as this client may see it, explored or not, in its form.
    protocol::Cell_record shown_full(int index, const Board_records& now, bool explored) const;
    protocol::Compact_cell shown_compact(int index, const Board_records& now, bool explored) const;
    // Appends the cell's record when it differs from what the client holds.
    int send_if_changed(int index, const Board_records& now, bool explored);
};

}  // namespace hexmarch
