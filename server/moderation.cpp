// What the operator does to players: the list of them, kicking one or all
// of an address, and a line of text for everybody.

#include "protocol/extension_lines.h"
#include "server/client_handler.h"
#include "server/server.h"

#include <asio/post.hpp>

namespace hexmarch {

std::vector<Player_entry> Server::player_list()
{
    std::vector<Player_entry> list;
    std::lock_guard guard(game_lock);
    for (int side = 0; side < slot_count; ++side) {
        const Slot& slot = slot_table[side];
        if (slot.in_use)
            list.push_back({side, slot.name, slot.peer, slot.connect_said});
    }
    return list;
}

bool Server::kick(int side)
{
    if (side < 0 || side >= slot_count)
        return false;
    {
        std::lock_guard guard(game_lock);
        if (!slot_table[side].in_use)
            return false;
    }
    // The handlers are the loop's: ended there.
    asio::post(loop, [this, side] {
        if (handlers[side]) {
            metrics.drop(Drop_reason::kicked);
            handlers[side]->end_for_good();
        } else {
            free_held_seat(side);
        }
    });
    return true;
}

int Server::kick_address(const std::string& address)
{
    std::vector<int> sides;
    {
        std::lock_guard guard(game_lock);
        for (int side = 0; side < slot_count; ++side)
            if (slot_table[side].in_use && slot_table[side].address == address)
                sides.push_back(side);
    }
    for (const int side : sides)
        kick(side);
    return static_cast<int>(sides.size());
}

bool Server::say(const std::string& text)
{
    const auto line = protocol::encode_say(text);
    if (!line)
        return false;
    std::lock_guard guard(game_lock);
    queue_line_for_all(*line);
    return true;
}

}  // namespace hexmarch
