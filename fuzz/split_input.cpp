/*
 * Cuts an input into views of the caller's memory, the same way for the same bytes, so data must
 * outlive the result.
 */
#include "fuzz/split_input.h"

#include <algorithm>

namespace hexmarch::fuzz {

Split_input split_input(const std::uint8_t* data, std::size_t size)
{
    Split_input split;
    if (size == 0)
        return split;
    split.bytes = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::uint32_t state = data[0];
    for (std::size_t at = 0; at < split.bytes.size();) {
        state = state * 1103515245u + 12345u;
        // At least 1, so every turn moves on and the loop ends.
        const std::size_t length = std::min<std::size_t>(1 + ((state >> 16) & 15), split.bytes.size() - at);
        split.pieces.push_back(split.bytes.substr(at, length));
        at += length;
    }
    return split;
}

}  // namespace hexmarch::fuzz
