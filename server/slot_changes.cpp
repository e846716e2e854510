// What the client handlers change in their slots and in the player count.

#include "protocol/connect_reply.h"
#include "protocol/extension_lines.h"
#include "server/computer_seat.h"
#include "server/server.h"

namespace hexmarch {

std::shared_ptr<Back_connection> Server::record_connect(int number, std::shared_ptr<Back_connection> back_connection,
                                                        std::string name, Board_form form)
{
    std::lock_guard guard(game_lock);
    Slot& slot = place(number);
    auto replaced = std::exchange(slot.back_connection, std::move(back_connection));
    record_joined(number, std::move(name), form);
    return replaced;
}

std::shared_ptr<Back_connection> Server::record_connect_here(int number, std::shared_ptr<Back_connection> here,
                                                             std::string name, Board_form form)
{
    std::lock_guard guard(game_lock);
    Slot& slot = place(number);
    std::shared_ptr<Back_connection> replaced;
    // A second "connect" keeps the queue: a new one would write beside it.
    if (slot.back_connection != here)
        replaced = std::exchange(slot.back_connection, std::move(here));
    // Queued under the lock like every board, so it comes before the next.
    slot.back_connection->queue(std::make_shared<const std::string>(
        form == Board_form::compact ? protocol::encode_compact_side(answered_side(number), true)
                                    : protocol::encode_on_this_connection(answered_side(number))));
    record_joined(number, std::move(name), form);
    return replaced;
}

void Server::record_joined(int number, std::string name, Board_form form)
{
    Slot& slot = place(number);
    slot.name = std::move(name);
    // A new connection, or a second "connect" on this one, starts from
    // nothing: the catch-up's whole board fills it.
    if (watching(number)) {
        // Not a player: nobody hears of it, and it sees everything.
        slot.view = std::make_unique<Player_view>(Player_view::Everything{}, form);
        for (int other = 0; other < slot_count; ++other)
            if (slot_table[other].counted)
                queue_line(slot, protocol::encode_player(other, slot_table[other].name));
        catch_up(slot);
        return;
    }
    slot.view = std::make_unique<Player_view>(number, form);
    // A client that says "connect" again with a new name is still one player.
    if (!slot.counted) {
        slot.counted = true;
        ++players;
    }
    // The newcomer learns who else plays; everybody learns of the newcomer,
    // but of a player back in its seat only those who heard it had gone.
    for (int other = 0; other < slot_count; ++other)
        if (other != number && slot_table[other].counted)
            queue_line(slot, protocol::encode_player(other, slot_table[other].name));
    const bool came_back = slot.returning;
    if (came_back)
        queue_line(slot, protocol::encode_player(number, slot.name));
    else
        queue_line_for_all(protocol::encode_player(number, slot.name));
    catch_up(slot);
    seat_joined(number);
}

std::shared_ptr<Back_connection> Server::leave_with_shut_down(int number)
{
    std::lock_guard guard(game_lock);
    Slot& slot = place(number);
    if (slot.back_connection)
        slot.back_connection->queue_last(std::make_shared<const std::string>(protocol::encode_shut_down()));
    return std::move(slot.back_connection);
}

std::shared_ptr<Back_connection> Server::release_slot(int number)
{
    std::lock_guard guard(game_lock);
    return free_place(number);
}

std::shared_ptr<Back_connection> Server::free_place(int number)
{
    Slot& slot = place(number);
    auto back_connection = std::move(slot.back_connection);
    const bool was_counted = slot.counted;
    if (slot.counted)
        --players;
    slot.counted = false;
    slot.in_use = false;
    slot.connect_said = false;
    slot.name.clear();
    slot.view.reset();
    slot.seat_asked = false;
    slot.returning = false;
    if (number < slot_count) {
        seats.forget(number);
        computer_seats[static_cast<std::size_t>(number)].reset();
    }
    if (was_counted)
        queue_line_for_all(protocol::encode_side_free(number));
    return back_connection;
}

}  // namespace hexmarch
