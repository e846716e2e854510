#pragma once
// One of the server's six places for a client; its number is the side of
// the player who holds it.

#include "common/socket.h"

#include <memory>

namespace hexmarch {

inline constexpr int slot_count = 6;

struct Slot {
    // Held by a client: from the moment the listener gives it out until its
    // client handler has ended. While it is set, command is the handler's
    // open command connection, which anyone may shut down.
    bool in_use = false;
    // The client's "connect" completed, and it is in the player count.
    bool counted = false;
    std::unique_ptr<Socket> back_connection;
    std::shared_ptr<Socket> command;
};

}  // namespace hexmarch
