/*
 * Turns a Cell_record into its 64 bytes and back. Both directions use the same table of offsets
 * and matching put and get helpers, so an offset changed there moves the field for writer and
 * reader alike. Integers and doubles pass through as unsigned words of 4 or 8 bytes, and the byte
 * order is settled only there. Nothing is kept between calls, and no function measures the buffer
 * it is given: the caller provides record_size bytes.
 */
#include "protocol/cell_record.h"

#include <bit>
#include <cstring>

namespace hexmarch::protocol {

namespace {

// The gaps at 20..23 and 62..63 have no name here: only the memset in encode_record gives them a
// value. Each double starts at a multiple of 8.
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

// The machine's own loads and stores where it is little-endian, so that a
// field is one instruction and not four or eight.
void put_u32(unsigned char* bytes, int at, std::uint32_t value)
{
    // A copy and not a cast pointer, since bytes + at need not be aligned for the type.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes + at, &value, sizeof value);
    } else {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void put_u64(unsigned char* bytes, int at, std::uint64_t value)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes + at, &value, sizeof value);
    } else {
        // Lowest byte first: a value of 258 (0x0102) goes out as 02 01 and then six zeros.
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

std::uint32_t get_u32(const unsigned char* bytes, int at)
{
    std::uint32_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes + at, sizeof value);
    } else {
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}

std::uint64_t get_u64(const unsigned char* bytes, int at)
{
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes + at, sizeof value);
    } else {
        // Each byte is widened before the shift, as an int could not be shifted by 32 bits or
        // more.
        for (int i = 0; i < 8; ++i)
            value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}

void put_int(unsigned char* b, int at, std::int32_t value) { put_u32(b, at, static_cast<std::uint32_t>(value)); }
// The bits of the double travel unchanged, so NaN and infinities pass too, unchecked.
void put_double(unsigned char* b, int at, double value) { put_u64(b, at, std::bit_cast<std::uint64_t>(value)); }
std::int32_t get_int(const unsigned char* b, int at) { return static_cast<std::int32_t>(get_u32(b, at)); }
double get_double(const unsigned char* b, int at) { return std::bit_cast<double>(get_u64(b, at)); }

}  // namespace

void encode_record(const Cell_record& record, unsigned char* out)
{
    // Clears the padding first, so that equal field values give equal bytes and nothing old in out
    // is sent.
    std::memset(out, 0, record_size);
    put_int(out, magic_at, record_magic);
    put_int(out, column_at, record.column);
    put_int(out, row_at, record.row);
    put_int(out, owner_at, record.owner);
    put_int(out, is_base_at, record.is_base);
    put_double(out, troops_at, record.troops);
    put_double(out, height_at, record.height);
    put_double(out, base_size_at, record.base_size);
    put_int(out, x_at, record.x);
    put_int(out, y_at, record.y);
    for (int d = 0; d < 6; ++d)
        out[vectors_at + d] = record.vectors[d] ? 1 : 0;
}

void append_record(std::string& out, const Cell_record& record)
{
    unsigned char bytes[record_size];
    encode_record(record, bytes);
    out.append(reinterpret_cast<const char*>(bytes), record_size);
}

bool has_record_magic(const unsigned char* in)
{
    return get_int(in, magic_at) == record_magic;
}

bool decode_record(const unsigned char* in, Cell_record& record)
{
    // Checked before the first assignment: this is what leaves record untouched on failure.
    if (!has_record_magic(in))
        return false;
    record.column = get_int(in, column_at);
    record.row = get_int(in, row_at);
    record.owner = get_int(in, owner_at);
    record.is_base = get_int(in, is_base_at);
    record.troops = get_double(in, troops_at);
    record.height = get_double(in, height_at);
    record.base_size = get_double(in, base_size_at);
    record.x = get_int(in, x_at);
    record.y = get_int(in, y_at);
    // Looser than the writer: any byte but 0 counts as set.
    for (int d = 0; d < 6; ++d)
        record.vectors[d] = in[vectors_at + d] != 0;
    return true;
}

}  // namespace hexmarch::protocol
