#pragma once
// One of the server's six places for a client; its number is the side of
// the player who holds it. Read and written under the game lock.

#include "game/player_view.h"
#include "server/back_connection.h"

#include <chrono>
#include <memory>
#include <string>

namespace hexmarch {

inline constexpr int slot_count = 6;

struct Slot {
    // Held by a client: from the moment the listener gives it out until its
    // client handler has ended.
    bool in_use = false;
    // The client's "connect" completed, and it is in the player count.
    bool counted = false;
    // The name its "connect" announced, as it came.
    std::string name;
    // Where its command connection comes from, "ADDRESS:PORT"; and the
    // address alone, as bans name it.
    std::string peer;
    std::string address;
    // When the listener gave the slot out (on the server's silence clock),
    // and whether a whole "connect" has come since: one that has not loses
    // the slot (server/listener.cpp).
    std::chrono::steady_clock::time_point given_out{};
    bool connect_said = false;
    // Shared so that Exit can wait for it to drain without the game lock;
    // whoever takes it out of the slot closes it on the network loop.
    std::shared_ptr<Back_connection> back_connection;
    // What its client holds of the board: every board and update it gets
    // is encoded from this, in the form it asked for.
    std::unique_ptr<Player_view> view;
    // Its client asked for a seat token (server/seats.h); it came back with
    // one and its "connect" has yet to complete.
    bool seat_asked = false;
    bool returning = false;
};

}  // namespace hexmarch
