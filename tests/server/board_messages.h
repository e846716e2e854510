#pragma once
// Checks on the boards that the scripted clients received.

#include "game/board.h"
#include "server/server.h"
#include "tests/support/scripted_client.h"

#include <map>
#include <vector>

namespace hexmarch::testing {

// Bases per side in a whole board.
inline std::map<int, int> bases_by_side(const Back_message& board)
{
    std::map<int, int> bases;
    for (const Wire_cell& cell : board.cells)
        if (cell.is_base == 1)
            ++bases[cell.owner];
    return bases;
}

inline std::vector<double> heights_of(const Back_message& board)
{
    std::vector<double> heights;
    for (const Wire_cell& cell : board.cells)
        heights.push_back(cell.height);
    return heights;
}

inline std::vector<double> server_heights(Server& server)
{
    return server.inspect([](Board& board, const auto&) {
        std::vector<double> heights;
        for (const Cell& cell : board.cells)
            heights.push_back(cell.height);
        return heights;
    });
}

// A game whose every client is sent the whole truth: no fog, no hidden
// vectors, so each record can be held against the server's cell.
inline Game_options fog_off()
{
    Game_options options;
    options.explore = false;
    options.hide_enemy_vectors = false;
    return options;
}

inline int changed_cells(Server& server)
{
    return server.inspect([](Board& board, const auto&) {
        int count = 0;
        for (const Cell& cell : board.cells)
            count += cell.changed ? 1 : 0;
        return count;
    });
}

// The records are the server's cells as they are now, in index order.
inline void expect_server_cells(Server& server, const std::vector<Wire_cell>& records)
{
    server.inspect([&](Board& board, const auto&) {
        int last_index = -1;
        for (const Wire_cell& record : records) {
            const int index = record.row * columns + record.column;
            EXPECT_GT(index, last_index);
            last_index = index;
            const Cell& cell = board.cells[index];
            EXPECT_EQ(record.owner, cell.owner) << index;
            EXPECT_EQ(record.troops, cell.troops) << index;
            EXPECT_EQ(record.height, cell.height) << index;
            EXPECT_EQ(record.base_size, cell.base_size) << index;
        }
        return 0;
    });
}

}  // namespace hexmarch::testing
