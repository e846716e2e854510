// What the client handlers change in their slots and in the player count.

#include "server/messages.h"
#include "server/server.h"

namespace hexmarch {

void Server::record_connect(int number, std::unique_ptr<Socket> back_connection)
{
    std::unique_ptr<Socket> replaced;
    std::lock_guard guard(game_lock);
    Slot& slot = slot_table[number];
    replaced = std::move(slot.back_connection);
    slot.back_connection = std::move(back_connection);
    // A client that says "connect" again gets a new back connection but is
    // still one player.
    if (!slot.counted) {
        slot.counted = true;
        ++players;
    }
}

std::unique_ptr<Socket> Server::leave_with_shut_down(int number)
{
    std::lock_guard guard(game_lock);
    Slot& slot = slot_table[number];
    if (slot.back_connection)
        send_shut_down(*slot.back_connection, write_limit());
    return std::move(slot.back_connection);
}

void Server::release_slot(int number)
{
    std::unique_ptr<Socket> back_connection;
    std::shared_ptr<Socket> command;
    std::lock_guard guard(game_lock);
    Slot& slot = slot_table[number];
    back_connection = std::move(slot.back_connection);
    command = std::move(slot.command);
    if (slot.counted)
        --players;
    slot.counted = false;
    slot.in_use = false;
}

}  // namespace hexmarch
