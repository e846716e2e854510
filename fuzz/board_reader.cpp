// The client's reading of its back connection over its board, as the
// server-link thread reads it: whole messages decoded and stored, the cells
// of each update drawn through the renderer, a new board drawn whole, with
// the floating-point traps on as on the link thread. Reading ends with the
// input, a "shut-down" or a lost sync; every drawn shape stays near the
// board picture.

#include "client/back_reader.h"
#include "client/renderer.h"
#include "common/exception.h"
#include "fuzz/fuzz_support.h"
#include "game/board.h"
#include "tests/support/recording_surface.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

using namespace hexmarch;

void draw_checked(const Board& board, const Cell& cell)
{
    Recording_surface surface;
    {
        std::lock_guard guard(board.cells_lock);
        draw_cell(surface, cell, board.hide_enemy_vectors, board.own_side);
    }
    for (const Recorded_call& call : surface.calls)
        for (const Point& p : call.points)
            if (p.x < -cell_box || p.x > picture_width + cell_box || p.y < -cell_box ||
                p.y > picture_height + cell_box)
                std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Fed_connection fed(data, size);
    if (!fed.connected())
        return 0;
    Connection back = fed.take_reading_end();
    Board board;
    board.own_side = data != nullptr && size > 0 ? data[0] % sides : 0;
    Back_reader reader(back, board);
    fuzz::Fp_traps_on traps;
    try {
        for (;;) {
            const auto kind = reader.next();
            if (kind == protocol::Board_message::Kind::shut_down)
                break;
            if (kind == protocol::Board_message::Kind::new_board) {
                for (const Cell& cell : board.cells)
                    draw_checked(board, cell);
            } else if (kind == protocol::Board_message::Kind::update) {
                for (const Cell* cell : reader.touched())
                    draw_checked(board, *cell);
            }
        }
    } catch (const Exception&) {
        // A lost sync or the end of the input: the link ends there.
    }
    return 0;
}
