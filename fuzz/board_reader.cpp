// The client's reading of its back connection over its board: the server's
// words ("new-board", "update-board", "shut-down") and their payloads, each
// changed or revealed cell drawn through the renderer as the window draws it,
// with the floating-point traps on as on the client's link thread. Reading
// ends with the input, a "shut-down" or a lost sync; every drawn shape stays
// near the board picture.

#include "client/recording_surface.h"
#include "common/exception.h"
#include "common/socket.h"
#include "fuzz/fuzz_support.h"
#include "game/board.h"
#include "game/board_window.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

using namespace hexmarch;

class Recording_window : public Board_window {
public:
    explicit Recording_window(const Board& board) : board(board) {}
    void draw_cell(const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side) override
    {
        std::lock_guard guard(board.cells_lock);
        surface.calls.clear();
        cell.draw_on(surface, hide_enemy_vectors, own_side);
        for (const Recorded_call& call : surface.calls)
            for (const Point& p : call.points)
                if (p.x < -cell_box || p.x > picture_width + cell_box || p.y < -cell_box ||
                    p.y > picture_height + cell_box)
                    std::abort();
    }

private:
    const Board& board;
    Recording_surface surface;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Fed_connection fed(data, size);
    Socket back(-1);
    back.attach(fed.take_reading_end());
    Board board;
    board.own_side = data != nullptr && size > 0 ? data[0] % sides : 0;
    Recording_window window(board);
    board.window = &window;
    fuzz::Fp_traps_on traps;
    try {
        std::string word;
        while (back >> word) {
            if (word == "new-board") {
                board.read_board(back);
                board.draw();
            } else if (word == "update-board") {
                board.read_changes(back);
            } else if (word == "shut-down") {
                break;
            }
        }
    } catch (const Exception&) {
        // A lost sync or a failed read: the link ends there.
    }
    return 0;
}
