#pragma once
// Reading a TCP port from a command line: "--port N" on every program.
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace hexmarch {

// The port that text names: decimal digits only, 1 to 65535; none otherwise.
std::optional<std::int32_t> port_number(std::string_view text);

}  // namespace hexmarch
