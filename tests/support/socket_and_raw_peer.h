#pragma once
// A Socket connected to a raw descriptor on loopback: the test sees or makes
// every byte that crosses.

#include "common/socket.h"
#include "tests/support/raw_peer.h"

namespace hexmarch::testing {

struct Socket_and_raw_peer {
    Raw_listener listener;
    Socket socket{-1};
    Raw_peer peer;

    Socket_and_raw_peer()
    {
        socket.connect_to("127.0.0.1", listener.port());
        peer = listener.accept();
    }
};

}  // namespace hexmarch::testing
