// What the client handlers change in their slots and in the player count.

#include "protocol/connect_reply.h"
#include "protocol/extension_lines.h"
#include "server/server.h"

namespace hexmarch {

std::shared_ptr<Back_connection> Server::open_back_connection(Connection connection,
                                                              std::shared_ptr<Socket> command) const
{
    connection.set_send_buffer(settings.back_send_buffer_bytes);
    connection.set_no_delay(settings.back_no_delay);
    return std::make_shared<Back_connection>(std::move(connection), std::move(command),
                                             Back_connection::Limits{settings.queue_limit_bytes, write_limit()});
}

void Server::record_connect(int number, std::shared_ptr<Back_connection> back_connection, std::string name,
                            Board_form form)
{
    // Let go after the lock: its writer is joined then.
    std::shared_ptr<Back_connection> replaced;
    std::lock_guard guard(game_lock);
    Slot& slot = slot_table[number];
    replaced = std::move(slot.back_connection);
    slot.back_connection = std::move(back_connection);
    record_joined(number, std::move(name), form);
}

void Server::record_connect_here(int number, std::string name, Board_form form)
{
    // Let go after the lock: its writer is joined then.
    std::shared_ptr<Back_connection> replaced;
    std::lock_guard guard(game_lock);
    Slot& slot = slot_table[number];
    // A second "connect" keeps the queue: letting it go would end the
    // command connection it writes on.
    if (!slot.back_connection || !slot.back_connection->on_command_connection()) {
        replaced = std::move(slot.back_connection);
        slot.command->connection().set_no_delay(settings.back_no_delay);
        slot.back_connection = std::make_shared<Back_connection>(
            slot.command, Back_connection::Limits{settings.queue_limit_bytes, write_limit()});
    }
    // Queued under the lock like every board, so it comes before the next.
    const bool compact = form == Board_form::compact;
    slot.back_connection->queue(std::make_shared<const std::string>(
        compact ? protocol::encode_compact_side(number, true) : protocol::encode_on_this_connection(number)));
    record_joined(number, std::move(name), form);
}

void Server::record_joined(int number, std::string name, Board_form form)
{
    Slot& slot = slot_table[number];
    slot.name = std::move(name);
    // A new connection holds nothing yet: the catch-up's whole board fills it.
    slot.view = std::make_unique<Player_view>(number, form);
    // A client that says "connect" again gets a new back connection but is
    // still one player.
    if (!slot.counted) {
        slot.counted = true;
        ++players;
    }
    // The newcomer learns who else plays; everybody learns of the newcomer.
    for (int other = 0; other < slot_count; ++other)
        if (other != number && slot_table[other].counted)
            queue_line(slot, protocol::encode_player(other, slot_table[other].name));
    queue_line_for_all(protocol::encode_player(number, slot.name));
    catch_up(slot);
}

std::shared_ptr<Back_connection> Server::leave_with_shut_down(int number)
{
    std::lock_guard guard(game_lock);
    Slot& slot = slot_table[number];
    if (slot.back_connection)
        slot.back_connection->queue_last(std::make_shared<const std::string>(protocol::encode_shut_down()));
    return std::move(slot.back_connection);
}

void Server::release_slot(int number)
{
    std::shared_ptr<Back_connection> back_connection;
    std::shared_ptr<Socket> command;
    std::lock_guard guard(game_lock);
    Slot& slot = slot_table[number];
    back_connection = std::move(slot.back_connection);
    command = std::move(slot.command);
    const bool was_counted = slot.counted;
    if (slot.counted)
        --players;
    slot.counted = false;
    slot.in_use = false;
    slot.name.clear();
    slot.view.reset();
    if (was_counted)
        queue_line_for_all(protocol::encode_side_free(number));
}

}  // namespace hexmarch
