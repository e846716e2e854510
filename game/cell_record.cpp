#include "game/cell_record.h"

#include "game/cell.h"
#include "game/geometry.h"

#include <bit>
#include <cstdint>

namespace hexmarch {

namespace {

// Zero, or a normal number of a size that the renderer's arithmetic takes
// without overflow or underflow: the client draws with those traps on, and a
// hostile record may carry anything. Told by the bits alone, before any
// comparison of doubles, which would trap on a denormal: a positive double's
// bits order as the number does, and the range leaves out denormals,
// infinities and NaNs.
bool is_drawable(double value)
{
    constexpr std::uint64_t smallest = std::bit_cast<std::uint64_t>(1e-100);
    constexpr std::uint64_t largest = std::bit_cast<std::uint64_t>(1e6);
    const std::uint64_t magnitude_bits = std::bit_cast<std::uint64_t>(value) & 0x7FFFFFFFFFFFFFFFu;
    return magnitude_bits == 0 || (magnitude_bits >= smallest && magnitude_bits <= largest);
}

// Attrition takes its share from a cell with troops without a floor, so a
// cell may be left a little below 0: a tick of up to 20 s stays above this.
constexpr double fewest_troops = -1;

}  // namespace

protocol::Cell_record record_of(const Cell& cell)
{
    protocol::Cell_record record;
    record.column = cell.column;
    record.row = cell.row;
    record.owner = cell.owner;
    record.is_base = cell.is_base;
    record.troops = cell.troops;
    record.height = cell.height;
    record.base_size = cell.base_size;
    record.x = cell.x;
    record.y = cell.y;
    record.vectors = cell.vectors;
    return record;
}

void store_record(const protocol::Cell_record& record, Cell& cell)
{
    cell.column = record.column;
    cell.row = record.row;
    cell.owner = record.owner;
    cell.is_base = record.is_base;
    cell.troops = record.troops;
    cell.height = record.height;
    cell.base_size = record.base_size;
    cell.x = record.x;
    cell.y = record.y;
    cell.vectors = record.vectors;
}

bool record_fits_board(const protocol::Cell_record& record)
{
    // Numbers the rules never produce are refused too: the renderer's pixel
    // and colour arithmetic is only sound inside these ranges (a cell drawn
    // at a stranger's x and y, a disc 160,000 pixels wide).
    if (!(record.column >= 0 && record.column < columns && record.row >= 0 && record.row < rows))
        return false;
    const Point origin = cell_origin(record.column, record.row);
    // The bits are checked before any comparison, which would trap on a denormal.
    return record.x == origin.x && record.y == origin.y && record.owner >= -1 && record.owner < sides &&
           (record.is_base == 0 || record.is_base == 1) && is_drawable(record.troops) &&
           is_drawable(record.height) && is_drawable(record.base_size) && record.troops >= fewest_troops &&
           record.troops <= most_troops && record.height >= lowest_height && record.height <= highest_height &&
           record.base_size >= 0 && record.base_size <= full_base;
}

}  // namespace hexmarch
