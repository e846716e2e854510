#pragma once
// One cell on the wire: 64 bytes, little-endian, doubles as IEEE 754
// binary64, built and parsed field by field so that the layout is the same
// whatever the compiler and the machine's byte order. Pure functions.
//
//   offset  size  content
//        0     4  magic 12345678 (bytes 4E 61 BC 00)
//        4     4  column
//        8     4  row
//       12     4  owner (-1 for none)
//       16     4  is_base (0 or 1)
//       20     4  zero
//       24     8  troops
//       32     8  height
//       40     8  base_size
//       48     4  x
//       52     4  y
//       56     6  vectors, directions 0..5, one byte each (0 or 1)
//       62     2  zero

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace hexmarch::protocol {

inline constexpr std::int32_t record_magic = 12345678;
inline constexpr std::size_t record_size = 64;

// The fields a record carries, as they come: nothing here checks that they
// make sense for a board.
struct Cell_record {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t owner = -1;
    std::int32_t is_base = 0;
    double troops = 0;
    double height = 0;
    double base_size = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::array<bool, 6> vectors{};

    friend bool operator==(const Cell_record&, const Cell_record&) = default;
};

// Records as they lie in a buffer, record_size bytes each, every one
// starting with the magic (whoever made the view checked it): read in place
// with decode_record. Borrows the bytes.
struct Record_bytes {
    std::span<const unsigned char> bytes;

    std::size_t size() const { return bytes.size() / record_size; }
    const unsigned char* operator[](std::size_t i) const { return bytes.data() + i * record_size; }
};

// Whether 64 bytes start with the magic.
bool has_record_magic(const unsigned char* in);

// Writes the 64 bytes of record to out, padding zero.
void encode_record(const Cell_record& record, unsigned char* out);
void append_record(std::string& out, const Cell_record& record);
// Reads 64 bytes; false, with record untouched, when they do not start with
// the magic (the stream is out of step).
bool decode_record(const unsigned char* in, Cell_record& record);

}  // namespace hexmarch::protocol
