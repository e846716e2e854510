/*
 * Rounds cell records to fixed point, finds the fields that differ, and writes and reads just
 * those behind a mask byte. A sender gets the cell from compact_of and the mask from
 * changed_fields or board_mask, then appends the bytes; Compact_cell_reader gathers one cell at a
 * time and checks it. The order and sizes of the fields stand in fields_size, append_fields and
 * finish alike: these must agree, or the reader loses its place in the stream. Since rounded cells
 * are compared, a change too small for fixed point yields no mask bit.
 */
#include "protocol/compact_cell.h"

#include <algorithm>
#include <cmath>

namespace hexmarch::protocol {
namespace {

constexpr double scale = 256;
// The limits finish holds a cell to, in 256ths: -256 stands for -1.
constexpr std::int16_t least_troops = -256;
constexpr std::int16_t most_fixed = 25600;  // 100 troops, a full base, the highest hill

std::int16_t fixed_of(double value)
{
    // Clamped before the cast, as converting a double outside the integer's range is undefined:
    // 200 scales to 51200 and becomes 32767. 1.5 becomes 384.
    const double scaled = std::clamp(std::round(value * scale), -32768.0, 32767.0);
    return static_cast<std::int16_t>(scaled);
}

void append_int16(std::string& out, std::int16_t value)
{
    // Split as unsigned, so that a negative value has plain bits to shift: -256 is 0xFF00 and goes
    // out as 00 FF.
    const auto bits = static_cast<std::uint16_t>(value);
    out += static_cast<char>(bits & 0xFF);
    out += static_cast<char>(bits >> 8);
}

std::int16_t int16_at(const unsigned char* in)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | in[1] << 8));
}

// Bytes that follow the mask. Mask 0x03 gives 1 + 2 = 3; all five bits give 9, which with index
// and mask makes the 12 of longest_compact_cell.
std::size_t fields_size(std::uint8_t mask)
{
    std::size_t size = 0;
    if (mask & compact_owner)
        size += 1;
    if (mask & compact_troops)
        size += 2;
    if (mask & compact_base)
        size += 3;
    if (mask & compact_vectors)
        size += 1;
    if (mask & compact_height)
        size += 2;
    return size;
}

void append_fields(std::string& out, std::uint8_t mask, const Compact_cell& cell)
{
    out += static_cast<char>(mask);
    if (mask & compact_owner)
        out += static_cast<char>(cell.owner);
    if (mask & compact_troops)
        append_int16(out, cell.troops);
    if (mask & compact_base) {
        out += static_cast<char>(cell.is_base);
        append_int16(out, cell.base_size);
    }
    if (mask & compact_vectors)
        out += static_cast<char>(cell.vectors);
    if (mask & compact_height)
        append_int16(out, cell.height);
}

}  // namespace

Compact_cell compact_of(const Cell_record& record)
{
    Compact_cell cell;
    // Clamped before narrowing, so that a large owner cannot wrap: 7 becomes 5.
    cell.owner = static_cast<std::int8_t>(std::clamp(record.owner, -1, 5));
    cell.troops = fixed_of(record.troops);
    // 0.001 troops scale to 0.256 and round to 0; they are sent as 1, which is 1/256.
    if (record.troops > 0 && cell.troops <= 0)
        cell.troops = 1;
    cell.is_base = record.is_base == 1 ? 1 : 0;
    cell.base_size = fixed_of(record.base_size);
    // One bit for each direction: 0 and 3 set give 1 + 8 = 9.
    for (int d = 0; d < 6; ++d)
        if (record.vectors[d])
            cell.vectors |= static_cast<std::uint8_t>(1u << d);
    cell.height = fixed_of(record.height);
    return cell;
}

std::uint8_t changed_fields(const Compact_cell& was, const Compact_cell& now)
{
    std::uint8_t mask = 0;
    if (was.owner != now.owner)
        mask |= compact_owner;
    if (was.troops != now.troops)
        mask |= compact_troops;
    // One bit for both, because is_base and base_size travel together.
    if (was.is_base != now.is_base || was.base_size != now.base_size)
        mask |= compact_base;
    if (was.vectors != now.vectors)
        mask |= compact_vectors;
    if (was.height != now.height)
        mask |= compact_height;
    return mask;
}

// A default Compact_cell is the reset state, so a cell in that state gets mask 0 and takes a
// single byte in a board.
std::uint8_t board_mask(const Compact_cell& cell) { return changed_fields(Compact_cell{}, cell); }

double troops_of(const Compact_cell& cell) { return cell.troops / scale; }
double base_size_of(const Compact_cell& cell) { return cell.base_size / scale; }
double height_of(const Compact_cell& cell) { return cell.height / scale; }

void append_compact_update_cell(std::string& out, std::uint16_t index, std::uint8_t mask, const Compact_cell& cell)
{
    out += static_cast<char>(index & 0xFF);
    out += static_cast<char>(index >> 8);
    append_fields(out, mask, cell);
}

// Without an index the place in the message is the cell's only identity, so a cell with mask 0
// must be appended too.
void append_compact_board_cell(std::string& out, std::uint8_t mask, const Compact_cell& cell)
{
    append_fields(out, mask, cell);
}

std::string encode_compact_new_board(Board_header header, std::span<const Compact_cell> cells)
{
    std::string out;
    out.reserve(32 + cells.size() * 4);
    append_new_board_head(out, header);
    for (const Compact_cell& cell : cells)
        append_compact_board_cell(out, board_mask(cell), cell);
    return out;
}

std::string encode_compact_update(std::span<const Cell_delta> deltas)
{
    std::string out;
    out.reserve(32 + deltas.size() * 6);
    // The head's count has to match the cells appended below: it tells the reader where the
    // message ends.
    append_update_head(out, static_cast<std::int32_t>(deltas.size()));
    for (const Cell_delta& delta : deltas)
        append_compact_update_cell(out, delta.index, delta.mask, delta.fields);
    return out;
}

// Needed before the first feed, as wanted is 0 until then; finish calls it for the cells after.
void Compact_cell_reader::start(bool index_first)
{
    with_index = index_first;
    have = 0;
    wanted = with_index ? 3 : 1;  // up to the mask
}

Compact_cell_reader::Step Compact_cell_reader::feed(const unsigned char* data, std::size_t size, std::size_t& at)
{
    while (at < size) {
        // Never beyond this cell: what follows stays in data, and held cannot overflow, since
        // wanted is at most 12.
        const std::size_t take = std::min(wanted - have, size - at);
        std::copy(data + at, data + at + take, held + have);
        have += take;
        at += take;
        if (have < wanted)
            return Step::more;
        const std::size_t head = with_index ? 3 : 1;
        // True only when the mask has just come. An update cell with mask 0x03 is read as 3 bytes,
        // then wanted becomes 6 and the loop goes round for the rest.
        if (have == head) {
            const std::uint8_t mask = held[head - 1];
            // An unknown bit has no known size, so the cell's end could not be found. Mask 0 is a
            // reset cell in a board but refused in an update.
            if ((mask & ~compact_fields) != 0 || (with_index && mask == 0))
                return Step::malformed;
            if (with_index && (held[0] | held[1] << 8) >= board_records)
                return Step::malformed;
            wanted = head + fields_size(mask);
            if (have < wanted)
                continue;
        }
        return finish() ? Step::cell : Step::malformed;
    }
    return Step::more;
}

bool Compact_cell_reader::finish()
{
    const std::size_t head = with_index ? 3 : 1;
    current.index = with_index ? static_cast<std::uint16_t>(held[0] | held[1] << 8) : 0;
    current.mask = held[head - 1];
    // Fields the mask does not name hold reset values here, not the cell's earlier ones: for an
    // update, go by the mask.
    current.fields = Compact_cell{};
    Compact_cell& cell = current.fields;
    const unsigned char* in = held + head;
    if (current.mask & compact_owner) {
        cell.owner = static_cast<std::int8_t>(*in++);
        if (cell.owner < -1 || cell.owner > 5)
            return false;
    }
    if (current.mask & compact_troops) {
        cell.troops = int16_at(in);
        in += 2;
        if (cell.troops < least_troops || cell.troops > most_fixed)
            return false;
    }
    if (current.mask & compact_base) {
        cell.is_base = *in++;
        cell.base_size = int16_at(in);
        in += 2;
        if (cell.is_base > 1 || cell.base_size < 0 || cell.base_size > most_fixed)
            return false;
    }
    if (current.mask & compact_vectors) {
        cell.vectors = *in++;
        // Six directions fill bits 0 to 5, so 63 is all of them.
        if (cell.vectors > 63)
            return false;
    }
    if (current.mask & compact_height) {
        cell.height = int16_at(in);
        if (cell.height < -most_fixed || cell.height > most_fixed)
            return false;
    }
    // Gets ready for the next cell of the same kind and leaves current for delta(). A refused cell
    // skips this, so start must be called before the reader is used again.
    start(with_index);
    return true;
}

}  // namespace hexmarch::protocol
