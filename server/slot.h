#pragma once
// One of the server's six places for a client; its number is the side of
// the player who holds it.

#include "common/socket.h"
#include "game/player_view.h"
#include "server/back_connection.h"

#include <chrono>
#include <memory>
#include <string>

namespace hexmarch {

inline constexpr int slot_count = 6;

struct Slot {
    // Held by a client: from the moment the listener gives it out until its
    // client handler has ended. While it is set, command is the handler's
    // open command connection, which anyone may shut down.
    bool in_use = false;
    // The client's "connect" completed, and it is in the player count.
    bool counted = false;
    // The name its "connect" announced, as it came.
    std::string name;
    // When the listener gave the slot out, and whether its client has said
    // "connect" since: one that stays silent loses the slot (game_handler.cpp).
    std::chrono::steady_clock::time_point given_out{};
    bool connect_said = false;
    // Shared so that Exit can wait for it to drain without the game lock;
    // whoever takes it out of the slot lets it go outside the lock.
    std::shared_ptr<Back_connection> back_connection;
    std::shared_ptr<Socket> command;
    // What its client holds of the board: every board and update it gets
    // is encoded from this, in the form it asked for.
    std::unique_ptr<Player_view> view;
};

}  // namespace hexmarch
