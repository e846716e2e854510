#pragma once
// Splitting a fuzz input into the pieces a connection might deliver: the
// first byte chooses the piece sizes, the rest is the input; and feeding
// such pieces to a bounded decoder. Pure functions, used by the decoder
// targets.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace hexmarch::fuzz {

struct Split_input {
    std::string_view bytes;                 // the input without its first byte
    std::vector<std::string_view> pieces;  // bytes, cut into pieces of 1..16 bytes
};

Split_input split_input(const std::uint8_t* data, std::size_t size);

// Feeds the pieces to the decoder in turn and hands each whole message to
// take (called with the decoder); false where the stream broke the rules.
// A decoder that takes more than it was given, or waits for more while
// bytes of the piece are left, is a fault: the run aborts.
template <class Decoder, class Take>
bool feed_pieces(Decoder& decoder, const std::vector<std::string_view>& pieces, Take take)
{
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const auto result = decoder.decode(piece);
            if (result.consumed > piece.size())
                std::abort();
            piece.remove_prefix(result.consumed);
            if (result.status == decltype(result.status)::malformed)
                return false;
            if (result.status == decltype(result.status)::message)
                take(decoder);
            else if (!piece.empty())
                std::abort();
        }
    }
    return true;
}

}  // namespace hexmarch::fuzz
