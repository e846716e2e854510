#pragma once
// What a decoder says about the bytes it was given.

#include <cstddef>

namespace hexmarch::protocol {

enum class Decode_status {
    need_more,  // every byte was taken into the decoder; give it the next ones
    message,    // one message is whole; consumed bytes made (the end of) it
    malformed,  // the bytes break the rules; the connection is beyond use
};

struct Decode_result {
    Decode_status status = Decode_status::need_more;
    std::size_t consumed = 0;  // bytes taken from the front of the buffer
};

}  // namespace hexmarch::protocol
