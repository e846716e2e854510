// A connection that asked for this game, from another game of the host.

#include "server/client_handler.h"
#include "server/server.h"

namespace hexmarch {

bool Server::take_connection(Carried_connection& carried)
{
    const int slot = closing ? -1 : place_newcomer(carried.address, carried.peer);
    if (slot < 0) {
        if (carried.overflow)
            return false;
        metrics.drop(Drop_reason::full);
        asio::error_code ignored;
        carried.command->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        carried.command->close(ignored);
        return false;
    }
    auto handler = std::make_shared<Client_handler>(*this, slot, std::move(carried));
    handler_of(slot) = handler;
    handler->start();
    return true;
}

}  // namespace hexmarch
