// The boards on the wire, per client: each slot's view decides what its
// client may see and what it lacks, so every client gets bytes of its own.

#include "server/server.h"

#include <memory>
#include <string>

namespace hexmarch {

void Server::queue_board(Slot& slot)
{
    if (slot.in_use && slot.back_connection && slot.view)
        slot.back_connection->queue(std::make_shared<const std::string>(slot.view->encode_board(*board)));
}

void Server::queue_boards_for_all()
{
    for (Slot& slot : slot_table)
        queue_board(slot);
}

void Server::queue_updates_for_all()
{
    for (Slot& slot : slot_table)
        if (slot.in_use && slot.back_connection && slot.view)
            slot.back_connection->queue(std::make_shared<const std::string>(slot.view->encode_update(*board)));
}

}  // namespace hexmarch
