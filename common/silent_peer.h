#pragma once
// The socket options by which a connection notices a peer that vanished
// without a word (a router that forgot the connection, a laptop that
// sleeps): keep-alive probes after 5 s of silence, every 2 s, four
// unanswered ones end the connection, and data left unacknowledged for 15 s
// ends it as well; reads and writes then fail with the system's "timed
// out". The game's own traffic is far denser, so an honest peer never sees
// a probe. For every connection made or accepted, by whichever I/O layer
// owns it; any thread, on a handle it owns.

#include <cstdint>

namespace hexmarch {

// handle: a descriptor, or a Winsock SOCKET, as the system gave it.
void watch_for_silent_peer(std::uintptr_t handle);

}  // namespace hexmarch
