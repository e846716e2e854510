#pragma once
// Setting up and reading cells of an in-process server's board, under its
// game lock.

#include "game/board.h"
#include "server/server.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <array>
#include <string>

namespace hexmarch::testing {

struct Probe_cell {
    int column;
    int row;
};

// Gives the side a fresh base with troops on the cell; returns its centre.
inline Point give_base(Server& server, int side, Probe_cell at)
{
    return server.inspect([&](Board& board, const auto&) {
        Cell& cell = board.cell(at.column, at.row);
        cell.owner = side;
        cell.is_base = 1;
        cell.base_size = 100;
        cell.troops = 50;
        cell.vectors = {};
        return cell.centre();
    });
}

inline double base_size_at(Server& server, Probe_cell at)
{
    return server.inspect([&](Board& board, const auto&) { return board.cell(at.column, at.row).base_size; });
}

inline std::array<bool, 6> vectors_at(Server& server, Probe_cell at)
{
    return server.inspect([&](Board& board, const auto&) { return board.cell(at.column, at.row).vectors; });
}

// The single vector a right click at (x, y) gives the cell.
inline std::array<bool, 6> right_click_vectors(Server& server, Probe_cell at, Point pointer)
{
    return server.inspect([&](Board& board, const auto&) {
        std::array<bool, 6> expected{};
        if (const auto direction = board.cell(at.column, at.row).direction_toward(pointer.x, pointer.y))
            expected[index_of(*direction)] = true;
        return expected;
    });
}

// The scuttle key on the pixel.
inline std::string scuttle(Point at) { return protocol::encode_key(protocol::key_scuttle, at.x, at.y); }

}  // namespace hexmarch::testing
