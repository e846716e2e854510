// Spectators: connections that watch the game from places of their own,
// beside the six slots, up to the limit of the settings.

#include "server/client_handler.h"
#include "server/server.h"

namespace hexmarch {

int Server::give_out_watcher_place()
{
    for (std::size_t index = 0; index < watcher_table.size(); ++index) {
        Slot& slot = watcher_table[index];
        if (!slot.in_use) {
            slot.in_use = true;
            slot.counted = false;
            slot.connect_said = false;
            slot.given_out = settings.silence_clock();
            return slot_count + static_cast<int>(index);
        }
    }
    return -1;
}

int Server::become_watcher(int slot)
{
    if (watching(slot))
        return slot;
    int number = -1;
    {
        std::lock_guard guard(game_lock);
        number = give_out_watcher_place();
        if (number < 0)
            return -1;
        Slot& from = slot_table[slot];
        Slot& to = place(number);
        to.peer = from.peer;
        to.address = from.address;
        // Asked before "connect": the slot holds nothing more, and frees
        // for a player.
        from.in_use = false;
        from.connect_said = false;
    }
    handler_of(number) = std::move(handlers[slot]);
    return number;
}

int Server::spectator_count()
{
    std::lock_guard guard(game_lock);
    int count = 0;
    for (const Slot& slot : watcher_table)
        count += slot.in_use && slot.view ? 1 : 0;
    return count;
}

}  // namespace hexmarch
