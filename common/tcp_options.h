#pragma once
// The options every game connection gets, on a system handle of either
// platform (a native handle of the network loop's sockets, or the handle a
// Connection owns), and the one question about this host's own addresses.
// Any thread, on a handle it may use.

#include <cstddef>
#include <cstdint>
#include <string>

namespace hexmarch {

// Big enough for a Winsock SOCKET and a POSIX descriptor alike.
using Native_socket = std::uintptr_t;

// A peer that vanishes without a word (a router that forgot the connection,
// a laptop that sleeps) is noticed within about 15 s: probes after 5 s of
// silence, every 2 s, 4 unanswered ones end the connection, and data left
// unacknowledged for 15 s ends it as well. The game's own traffic is far
// denser than that, so an honest peer never sees a probe while it plays.
void watch_for_silent_peer(Native_socket handle);

// The reader of the connection is woken only once this many bytes wait
// (at most wake_mark_most; 1 for any byte), or the connection ends or
// fails: a message that crosses the network in many segments then wakes it
// once, not once a segment. Nothing where the system has no such mark.
// The most is half a TCP socket's usual starting receive buffer, so that
// the mark never makes the kernel enlarge the buffer or narrow the window.
inline constexpr std::size_t wake_mark_most = 64 * 1024;
void wake_reader_at(Native_socket handle, std::size_t bytes);

// Whether a numeric address (either family) is one of this host's own: a
// socket can be bound to it. A connection to it at a port this host listens
// on reaches this host's own listener.
bool is_own_address(const std::string& address);

}  // namespace hexmarch
