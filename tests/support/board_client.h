#pragma once
// A client's board fed from the bytes of the back connection, for tests of
// what the server sends: a reader built to the wire's first form applies
// each record as it comes (the reveal after each), and one that negotiated
// the compact form applies the compact cells. It notes every record that
// went to a cell still unexplored once its message was read, and what each
// cell then shows. One thread.

#include "game/board.h"
#include "game/cell_record.h"
#include "protocol/board_message_decoder.h"
#include "protocol/compact_cell.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace hexmarch::testing {

// What the window draws of a cell, at the resolution of the given form:
// an unexplored cell shows only that it is unexplored, and vectors that
// are hidden are no part of it.
struct Cell_picture {
    bool explored = false;
    protocol::Compact_cell shown;  // the compact form's resolution
    protocol::Cell_record exact;   // the full form's

    friend bool operator==(const Cell_picture&, const Cell_picture&) = default;
};

inline Cell_picture picture_of(const Board& board, const Cell& cell, bool exact)
{
    Cell_picture picture;
    picture.explored = cell.explored;
    if (!cell.explored)
        return picture;
    protocol::Cell_record record = record_of(cell);
    if (board.hide_enemy_vectors && cell.owner != board.own_side && !(cell.troops > 0))
        record.vectors = {};
    picture.shown = protocol::compact_of(record);
    if (exact)
        picture.exact = record;
    return picture;
}

class Board_client {
public:
    Board_client(int side, bool compact) : compact(compact)
    {
        board->own_side = side;
        if (compact)
            decoder.use_compact();
    }

    // Reads exactly one message; a failure of the test when it is not one.
    protocol::Board_message::Kind read(std::string_view bytes)
    {
        const protocol::Decode_result result = decoder.decode(bytes);
        EXPECT_EQ(result.status, protocol::Decode_status::message);
        EXPECT_EQ(result.consumed, bytes.size());
        const protocol::Board_message& message = decoder.message();
        std::vector<int> written;
        if (message.kind == protocol::Board_message::Kind::new_board) {
            if (compact)
                board->store_compact_board(message.header, message.deltas);
            else
                for (int i = 0; i < cell_count; ++i) {
                    if (i == 0)
                        board->start_board(message.header.explore, message.header.hide_enemy_vectors);
                    board->store_board_cell(i, message.records[i]);
                }
            for (int i = 0; i < cell_count; ++i)
                written.push_back(i);
        } else if (message.kind == protocol::Board_message::Kind::update) {
            if (compact) {
                std::vector<const Cell*> touched;
                board->store_compact_update(message.deltas, touched);
                for (const protocol::Cell_delta& d : message.deltas)
                    written.push_back(d.index);
            } else {
                for (const protocol::Cell_record& r : message.records) {
                    board->store_changed_cell(r);
                    written.push_back(r.row * columns + r.column);
                }
            }
            last_count = static_cast<int>(written.size());
        }
        // A cell still unexplored holds only what a reset cell holds.
        for (int i : written) {
            const Cell& c = board->cells[i];
            if (!c.explored && (c.owner != -1 || c.troops != 0 || c.is_base != 0 || c.base_size != 0 ||
                                c.height != 0 || c.vectors != std::array<bool, 6>{}))
                ++leaks;
        }
        return message.kind;
    }

    Cell_picture picture(int index) const { return picture_of(*board, board->cells[index], !compact); }

    std::unique_ptr<Board> board = std::make_unique<Board>();
    int leaks = 0;        // records that told an unexplored cell something
    int last_count = 0;   // records in the last update

private:
    bool compact;
    protocol::Board_message_decoder decoder;
};

}  // namespace hexmarch::testing
