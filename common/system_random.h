#pragma once
// Unpredictable bytes from the system's own source (getrandom on Linux,
// BCryptGenRandom on Windows), for secrets such as seat tokens; never a
// seeded generator. Any thread.

#include <cstddef>
#include <cstdint>
#include <span>

namespace hexmarch {

// Fills the bytes; throws Exception when the system gives none.
void system_random_bytes(std::span<std::uint8_t> bytes);

}  // namespace hexmarch
