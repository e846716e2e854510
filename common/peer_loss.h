#pragma once
// What a failed read or write says of the peer, from the system's error
// number it left (errno, or Winsock's code): the connection ended in order
// (0), the peer fell silent past the limits of common/tcp_options.h, it
// reset the connection, or something else. Any thread.

namespace hexmarch {

enum class Peer_loss { ended, silent, reset, other };
Peer_loss peer_loss(int error);

}  // namespace hexmarch
