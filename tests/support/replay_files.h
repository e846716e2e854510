#pragma once
// A replay file of a small game made here, for the window's tests: White
// (side 2, "Ann") and Red (side 0, "Ada") hold six cells each, on rows 5
// and 20; from 2 s on White takes one of Red's cells a tick until Red is
// out, and White wins at the end.

#include "game/board.h"
#include "game/cell_record.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/replay_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hexmarch::testing {

inline std::string small_replay(std::uint32_t length_ms = 20000)
{
    protocol::Replay_header header;
    header.explore = false;
    header.players = {{0, "Ada"}, {2, "Ann"}};
    std::string file = protocol::encode_replay_header(header);
    Board board;
    board.explore = false;
    for (int column = 10; column < 16; ++column) {
        board.cell(column, 5).owner = 2;
        board.cell(column, 5).troops = 50;
        board.cell(column, 20).owner = 0;
        board.cell(column, 20).troops = 50;
    }
    board.cell(12, 5).is_base = 1;
    board.cell(12, 5).base_size = 100;
    std::vector<protocol::Cell_record> records;
    for (const Cell& cell : board.cells)
        records.push_back(record_of(cell));
    protocol::append_replay_record(file, 0, protocol::Replay_kind::whole_board,
                                   protocol::encode_new_board({false, false}, records));
    int taken = 0;
    for (std::uint32_t time_ms = 400; time_ms <= length_ms; time_ms += 400) {
        std::vector<protocol::Cell_record> changed;
        if (time_ms >= 2000 && taken < 6) {
            Cell& lost = board.cell(10 + taken++, 20);
            lost.owner = 2;
            changed.push_back(record_of(lost));
        }
        protocol::append_replay_record(file, time_ms, protocol::Replay_kind::update, protocol::encode_update(changed));
        if (taken == 6 && changed.size() == 1)
            protocol::append_replay_record(file, time_ms, protocol::Replay_kind::line, protocol::encode_side_out(0));
    }
    protocol::append_replay_record(file, length_ms, protocol::Replay_kind::line, protocol::encode_game_over(2));
    return file;
}

}  // namespace hexmarch::testing
