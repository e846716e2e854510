#pragma once
// Reading a TCP port from a command line: "--port N" on every program; and
// an IP address written out ("127.0.0.1", "::1"). Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hexmarch {

// The port that text names: decimal digits only, 1 to 65535; none otherwise.
std::optional<std::int32_t> port_number(std::string_view text);

// True when text is an IPv4 address in dotted form or an IPv6 address (no
// brackets, no names to look up).
bool ip_address_literal(const std::string& text);

}  // namespace hexmarch
