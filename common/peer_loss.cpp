/*
 * Sorts an error number by comparing it with the platform's own codes; one that matches none is
 * other.
 */
#include "common/peer_loss.h"

#include "common/socket_platform.h"

namespace hexmarch {

Peer_loss peer_loss(int error)
{
    if (error == 0)
        return Peer_loss::ended;
    if (error == platform::timed_out)
        return Peer_loss::silent;
    if (error == platform::connection_reset)
        return Peer_loss::reset;
    return Peer_loss::other;
}

}  // namespace hexmarch
