// One 64-byte record as a peer may send it: parsed, checked as the client
// checks it, and when it passes, drawn as the client draws it, with the
// floating-point traps on. A record that passes must draw without a trap and
// inside the board picture, and must encode back to the same fields.

#include "client/renderer.h"
#include "fuzz/fuzz_support.h"
#include "game/cell.h"
#include "game/cell_record.h"
#include "game/geometry.h"
#include "protocol/cell_record.h"
#include "tests/support/recording_surface.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check_inside_picture(const hexmarch::Recording_surface& surface)
{
    // The hexagon and its lines stay within one cell box around the cell.
    for (const auto& call : surface.calls)
        for (const hexmarch::Point& p : call.points)
            if (p.x < -hexmarch::cell_box || p.x > hexmarch::picture_width + hexmarch::cell_box ||
                p.y < -hexmarch::cell_box || p.y > hexmarch::picture_height + hexmarch::cell_box)
                std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace hexmarch;
    if (size < protocol::record_size)
        return 0;
    protocol::Cell_record record;
    if (!protocol::decode_record(data, record))
        return 0;
    Cell cell;
    const bool own_side_hidden = size > protocol::record_size && (data[protocol::record_size] & 1);
    {
        fuzz::Fp_traps_on traps;
        if (!record_fits_board(record))
            return 0;
        store_record(record, cell);
        cell.explored = true;
        Recording_surface surface;
        draw_cell(surface, cell, own_side_hidden, 0);
        check_inside_picture(surface);
    }
    unsigned char again[protocol::record_size];
    protocol::encode_record(record_of(cell), again);
    protocol::Cell_record back;
    if (!protocol::decode_record(again, back) || !(back == record))
        std::abort();
    return 0;
}
