#pragma once
// Splitting a fuzz input into the pieces a connection might deliver: the
// first byte chooses the piece sizes, the rest is the input. Pure
// functions, used by the decoder targets.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hexmarch::fuzz {

struct Split_input {
    std::string_view bytes;                 // the input without its first byte
    std::vector<std::string_view> pieces;  // bytes, cut into pieces of 1..16 bytes
};

Split_input split_input(const std::uint8_t* data, std::size_t size);

}  // namespace hexmarch::fuzz
