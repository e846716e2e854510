// The client's reading of its back connection over its board, as the
// network loop reads it: the bytes handed over in blocks, whole messages
// decoded and stored, the cells of each update drawn through the renderer, a
// new board drawn whole, with the floating-point traps on so that any fault
// of that arithmetic is found. Reading ends with the input, a "shut-down"
// or a lost sync; every drawn shape stays near the board picture.

#include "client/back_reader.h"
#include "client/renderer.h"
#include "common/exception.h"
#include "fuzz/fuzz_support.h"
#include "game/board.h"
#include "tests/support/recording_surface.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>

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
    if (size == 0)
        return 0;
    Board board;
    board.own_side = data[0] % sides;
    // The first byte also sets the blocks' size, as reads cut the stream.
    const std::size_t block = 1 + data[0] * 97u;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    Back_reader reader(board);
    fuzz::Fp_traps_on traps;
    try {
        while (!rest.empty()) {
            std::string_view piece = rest.substr(0, block);
            rest.remove_prefix(piece.size());
            while (!piece.empty()) {
                const Back_reader::Step step = reader.take(piece);
                piece.remove_prefix(step.consumed);
                if (!step.whole)
                    break;  // the decoder took the whole piece
                const auto kind = reader.message().kind;
                if (kind == protocol::Board_message::Kind::shut_down)
                    return 0;
                if (kind == protocol::Board_message::Kind::new_board) {
                    for (const Cell& cell : board.cells)
                        draw_checked(board, cell);
                } else if (kind == protocol::Board_message::Kind::update) {
                    for (const Cell* cell : reader.touched())
                        draw_checked(board, *cell);
                }
            }
        }
        reader.connection_ended(Peer_loss::ended);
    } catch (const Exception&) {
        // A lost sync or the end of the input: the link ends there.
    }
    return 0;
}
