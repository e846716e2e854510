#pragma once
// One of the server's six places for a client; its number is the side of
// the player who holds it.

#include "common/socket.h"

#include <memory>

namespace hexmarch {

inline constexpr int slot_count = 6;

struct Slot {
    // Held by a client: from the moment the listener gives it out until its
    // client handler has ended. While it is set, the handler owns an open
    // command_handle, so it is safe to shut that connection down.
    bool in_use = false;
    // The client's "connect" completed, and it is in the player count.
    bool counted = false;
    std::unique_ptr<Socket> back_connection;
    Socket_handle command_handle{};
};

}  // namespace hexmarch
