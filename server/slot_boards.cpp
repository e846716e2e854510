// The boards on the wire, per client: each slot's view decides what its
// client may see and what it lacks, so every client gets bytes of its own.

#include "server/server.h"

#include <memory>
#include <string>

namespace hexmarch {

namespace {

bool has_view(const Slot& slot) { return slot.in_use && slot.back_connection && slot.view; }

}  // namespace

void Server::queue_board(Slot& slot)
{
    if (!has_view(slot))
        return;
    board_records->take(*board);
    slot.back_connection->queue(std::make_shared<const std::string>(slot.view->encode_board(*board, *board_records)));
}

void Server::queue_boards_for_all()
{
    board_records->take(*board);
    for_every_place([&](Slot& slot) {
        if (has_view(slot))
            slot.back_connection->queue(
                std::make_shared<const std::string>(slot.view->encode_board(*board, *board_records)));
    });
}

void Server::queue_updates_for_all()
{
    // The records are taken once; each view only compares.
    board_records->take(*board);
    for_every_place([&](Slot& slot) {
        if (has_view(slot))
            slot.back_connection->queue(
                std::make_shared<const std::string>(slot.view->encode_update(*board, *board_records)));
    });
}

}  // namespace hexmarch
