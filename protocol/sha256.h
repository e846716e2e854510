#pragma once
// SHA-256 and HMAC-SHA256 over bytes, for the game password's proof
// (protocol/game_list.h): the password itself never goes on the wire. Our
// own code, so that the programs need no further library on any system.
// Pure functions; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hexmarch::protocol {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::string_view bytes);
Digest hmac_sha256(std::string_view key, std::string_view message);
// Lower-case hexadecimal, two digits a byte.
std::string hex_text(const Digest& digest);
// Compares two texts in time that depends on their length only, so that a
// wrong proof tells nothing of how much of it was right.
bool same_text(std::string_view a, std::string_view b);

}  // namespace hexmarch::protocol
