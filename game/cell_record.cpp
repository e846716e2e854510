#include "game/cell_record.h"

#include "common/exception.h"
#include "common/socket.h"
#include "game/cell.h"
#include "game/geometry.h"

#include <bit>

namespace hexmarch {

namespace {

constexpr int magic_at = 0;
constexpr int column_at = 4;
constexpr int row_at = 8;
constexpr int owner_at = 12;
constexpr int is_base_at = 16;
constexpr int troops_at = 24;
constexpr int height_at = 32;
constexpr int base_size_at = 40;
constexpr int x_at = 48;
constexpr int y_at = 52;
constexpr int vectors_at = 56;

using Bytes = std::array<std::uint8_t, cell_record_size>;

void put_u32(Bytes& bytes, int at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_u64(Bytes& bytes, int at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_u32(const Bytes& bytes, int at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

std::uint64_t get_u64(const Bytes& bytes, int at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

void put_int(Bytes& bytes, int at, std::int32_t value) { put_u32(bytes, at, static_cast<std::uint32_t>(value)); }
void put_double(Bytes& bytes, int at, double value) { put_u64(bytes, at, std::bit_cast<std::uint64_t>(value)); }
std::int32_t get_int(const Bytes& bytes, int at) { return static_cast<std::int32_t>(get_u32(bytes, at)); }
double get_double(const Bytes& bytes, int at) { return std::bit_cast<double>(get_u64(bytes, at)); }

// Zero, or a normal number of a size that the renderer's arithmetic takes
// without overflow or underflow: the client draws with those traps on, and a
// hostile record may carry anything. Denormals, infinities and NaNs are told
// by their bits before any comparison, which would trap on a denormal.
bool is_drawable(double value)
{
    const std::uint64_t magnitude_bits = std::bit_cast<std::uint64_t>(value) & 0x7FFFFFFFFFFFFFFFu;
    if (magnitude_bits == 0)
        return true;
    const std::uint64_t exponent = magnitude_bits >> 52;
    if (exponent == 0 || exponent == 0x7FF)
        return false;
    const double magnitude = std::bit_cast<double>(magnitude_bits);
    return magnitude >= 1e-100 && magnitude <= 1e6;
}

}  // namespace

Cell_record make_cell_record(const Cell& cell)
{
    Cell_record record;  // every byte zero, padding included
    Bytes& b = record.bytes;
    put_int(b, magic_at, cell_record_magic);
    put_int(b, column_at, cell.column);
    put_int(b, row_at, cell.row);
    put_int(b, owner_at, cell.owner);
    put_int(b, is_base_at, cell.is_base);
    put_double(b, troops_at, cell.troops);
    put_double(b, height_at, cell.height);
    put_double(b, base_size_at, cell.base_size);
    put_int(b, x_at, cell.x);
    put_int(b, y_at, cell.y);
    for (int d = 0; d < 6; ++d)
        b[vectors_at + d] = cell.vectors[d] ? 1 : 0;
    return record;
}

bool parse_cell_record(const Cell_record& record, Cell& cell)
{
    const Bytes& b = record.bytes;
    if (get_int(b, magic_at) != cell_record_magic)
        return false;
    cell.column = get_int(b, column_at);
    cell.row = get_int(b, row_at);
    cell.owner = get_int(b, owner_at);
    cell.is_base = get_int(b, is_base_at);
    cell.troops = get_double(b, troops_at);
    cell.height = get_double(b, height_at);
    cell.base_size = get_double(b, base_size_at);
    cell.x = get_int(b, x_at);
    cell.y = get_int(b, y_at);
    for (int d = 0; d < 6; ++d)
        cell.vectors[d] = b[vectors_at + d] != 0;
    return true;
}

bool record_fits_board(const Cell& parsed)
{
    // Only what could break the reader or the renderer is refused; values
    // merely outside the game's usual ranges are drawn as they come.
    return parsed.column >= 0 && parsed.column < columns && parsed.row >= 0 && parsed.row < rows &&
           parsed.owner >= -1 && parsed.owner < sides && (parsed.is_base == 0 || parsed.is_base == 1) &&
           is_drawable(parsed.troops) && is_drawable(parsed.height) && is_drawable(parsed.base_size);
}

void write_cell(Socket& socket, const Cell& cell)
{
    const Cell_record record = make_cell_record(cell);
    socket.write_binary(record.bytes.data(), cell_record_size);
}

void read_cell(Socket& socket, Cell& cell)
{
    Cell_record record;
    socket.read_binary(record.bytes.data(), cell_record_size);
    if (!parse_cell_record(record, cell))
        HEXMARCH_THROW(Exception, "Data transmission sync lost");
}

}  // namespace hexmarch
