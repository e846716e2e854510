#pragma once
// Little-endian bytes of a value, written here by hand so that a record's
// layout is checked independently of the code under test. Pure.

#include <bit>
#include <cstdint>
#include <string>

namespace hexmarch::testing {

inline std::string le32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string le64(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace hexmarch::testing
