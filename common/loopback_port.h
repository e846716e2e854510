#pragma once
// This computer's own TCP ports on the loopback address, for a game that a
// window serves to itself: a port free to listen on, and whether a server
// listens on one yet. Any thread.

#include <cstdint>
#include <optional>

namespace hexmarch {

// A port the system has free now (it may be taken again before it is used:
// the caller copes with a server that cannot listen there); none when the
// system gives none.
std::optional<std::int32_t> free_loopback_port();

// Whether a connection to 127.0.0.1 on the port is accepted; the test
// connection is closed at once, before it says anything.
bool loopback_port_listening(std::int32_t port);

}  // namespace hexmarch
