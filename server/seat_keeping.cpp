// The server's seats: a dropped player's side held for its return, still or
// played by the computer, and given back to the connection that shows its
// token; what the other seats' clients learn of it.

#include "protocol/extension_lines.h"
#include "server/client_handler.h"
#include "server/computer_seat.h"
#include "server/server.h"

namespace hexmarch {

// Without this mark a dropped player's slot is freed at once, as release_or_hold requires it.
void Server::seat_wanted(int number)
{
    // Spectators hold no side to come back to.
    if (watching(number))
        return;
    std::lock_guard guard(game_lock);
    slot_table[number].seat_asked = true;
}

// Ends a connection's use of its slot in one of two ways, freeing the place or holding the side,
// and hands the back connection to the caller. A held slot gives up its connection and view but
// keeps its other state for claim_seat.
std::shared_ptr<Back_connection> Server::release_or_hold(int number, bool may_hold)
{
    bool held = false;
    std::shared_ptr<Back_connection> back;
    {
        std::lock_guard guard(game_lock);
        Slot& slot = place(number);
        // seats.hold stands last because it changes the seat table: it runs only when the other
        // conditions are met. It refuses a side with no token issued or a grace time of zero.
        held = may_hold && !closing && !watching(number) && slot.counted && slot.seat_asked && !slot.returning &&
               game_running && seats.hold(number, std::chrono::steady_clock::now(),
                                          std::chrono::seconds(settings.seat_grace_seconds));
        if (!held)
            return free_place(number);
        // The slot stays in use and counted: nobody is told it is free, and
        // no newcomer gets it.
        back = std::move(slot.back_connection);
        slot.view.reset();
        const bool computer = settings.held_side_level >= 0;
        if (computer) {
            // The records are brought up to date first, as the computer's seat is built from them.
            board_records->take(*board);
            computer_seats[static_cast<std::size_t>(number)] =
                std::make_shared<Computer_seat>(number, settings.held_side_level, *board, *board_records);
        }
        queue_line_for_seats(
            protocol::encode_side_held(number, computer ? protocol::held_by_computer : protocol::held_still), number);
    }
    // arm_seat_timer takes game_lock itself, so it is called after the block above has let it go.
    arm_seat_timer();
    return back;
}

// Returns the slot the connection is to use from now on: its own number when the token opens
// nothing, otherwise the side it has won back.
int Server::claim_seat(int number, const std::string& token)
{
    if (!protocol::seat_token_shape(token))
        return number;
    const auto now = std::chrono::steady_clock::now();
    std::optional<int> side;
    {
        std::lock_guard guard(game_lock);
        // Only a look. The token is not used up until the old connection has been ended.
        side = seats.owner(token, now);
    }
    if (!side || *side == number)
        return number;
    // Back before its old connection was seen to fail: that one is ended
    // now, and its side held as for any drop.
    if (const auto old = handlers[*side])
        old->end();
    {
        std::lock_guard guard(game_lock);
        // Asked again because the lock was let go in between, and the seat may have run out or
        // gone to another connection. A successful claim clears the token, so it works once.
        if (seats.claim(token, now) != side)
            return number;
        Slot& from = place(number);
        Slot& to = slot_table[*side];
        to.peer = from.peer;
        to.address = from.address;
        to.given_out = from.given_out;
        to.connect_said = false;
        to.seat_asked = true;
        // Tells seat_joined that this is a return, not a new player.
        to.returning = true;
        from.in_use = false;
        from.connect_said = false;
        from.seat_asked = false;
    }
    // The handler moves to the side's entry, so the connection is found under its new number.
    handlers[*side] = std::move(handler_of(number));
    return *side;
}

// Returns whether the player came back to a held side. Taking the computer's seat away also voids
// moves it is still thinking about, as computer_seats_play compares the pointers.
bool Server::seat_joined(int number)
{
    if (watching(number))
        return false;
    Slot& slot = slot_table[number];
    const bool came_back = std::exchange(slot.returning, false);
    if (came_back) {
        computer_seats[static_cast<std::size_t>(number)].reset();
        queue_line_for_seats(protocol::encode_side_back(number), number);
    }
    if (!slot.seat_asked)
        return came_back;
    // A fresh token for each join, since the claim used up the old one. It goes into the line
    // before it is moved into the table.
    std::string token = make_seat_token();
    queue_line(slot, protocol::encode_seat_token(token, settings.seat_grace_seconds));
    seats.issue(number, std::move(token));
    // The joining client missed the earlier lines about sides held, so it is told of each one
    // still waiting.
    for (int other = 0; other < slot_count; ++other)
        if (other != number && seats.waiting(other))
            queue_line(slot, protocol::encode_side_held(other, computer_seats[static_cast<std::size_t>(other)]
                                                                    ? protocol::held_by_computer
                                                                    : protocol::held_still));
    return came_back;
}

// Takes no lock and leaves the player count as shown, unlike free_held_seat. The result tells the
// caller whether any place was freed.
bool Server::free_held_seats()
{
    bool freed = false;
    for (int side = 0; side < slot_count; ++side)
        if (seats.waiting(side)) {
            if (auto back = free_place(side))
                back->close();
            freed = true;
        }
    return freed;
}

bool Server::free_held_seat(int side)
{
    {
        std::lock_guard guard(game_lock);
        if (!seats.waiting(side))
            return false;
        if (auto back = free_place(side))
            back->close();
    }
    show_player_count();
    return true;
}

// Each step shares ownership of its seat, so the seat outlives a player's return while its move is
// being worked out.
std::vector<Server::Computer_step> Server::computer_seats_see()
{
    std::vector<Computer_step> steps;
    for (const auto& seat : computer_seats)
        if (seat)
            steps.push_back({seat, seat->see(*board, *board_records)});
    return steps;
}

// The thinking is done before game_lock is taken, so it does not hold up the game. Only the acting
// needs the board and the lock.
void Server::computer_seats_play(std::vector<Computer_step> steps)
{
    if (steps.empty() || !game_running)
        return;
    std::vector<std::vector<Player_command>> presses;
    presses.reserve(steps.size());
    for (Computer_step& step : steps)
        presses.push_back(step.seat->think(step.update));
    std::lock_guard guard(game_lock);
    // The operator may have stopped the game, or the player come back.
    if (!game_running || game_paused)
        return;
    for (std::size_t at = 0; at < steps.size(); ++at)
        if (computer_seats[static_cast<std::size_t>(steps[at].seat->side())] == steps[at].seat)
            steps[at].seat->act(*board, presses[at]);
}

// One timer serves all the sides by waiting for the earliest expiry. If sides run out at 40 and 55
// seconds, it is set for 40, and seat_wait_over sets it again for 55. Setting it anew cancels the
// wait before, whose handler then gets an error and does nothing.
void Server::arm_seat_timer()
{
    std::optional<Seat_table::Clock::time_point> first;
    {
        std::lock_guard guard(game_lock);
        first = seats.next_expiry();
    }
    if (!first)
        return;
    seat_timer.expires_at(*first);
    seat_timer.async_wait([this](const asio::error_code& error) {
        if (!error && !closing)
            seat_wait_over();
    });
}

// Ends the waits that are due. If the computer plays held sides, it keeps the side for good: the
// token is gone, but the place is not freed. Otherwise the place is freed and the count shown
// again.
void Server::seat_wait_over()
{
    bool freed = false;
    {
        std::lock_guard guard(game_lock);
        const bool computer_keeps = settings.held_side_level >= 0;
        for (const int side : seats.expire(std::chrono::steady_clock::now(), computer_keeps)) {
            if (computer_keeps)
                continue;
            if (auto back = free_place(side))
                back->close();
            freed = true;
        }
    }
    if (freed)
        show_player_count();
    arm_seat_timer();
}

// The clients share one copy of the line. A held side has given up its back connection and is
// passed over.
void Server::queue_line_for_seats(const std::string& line, int except)
{
    const auto message = std::make_shared<const std::string>(line);
    for (int number = 0; number < slot_count; ++number) {
        Slot& slot = slot_table[number];
        if (number != except && slot.seat_asked && slot.in_use && slot.back_connection)
            slot.back_connection->queue(message);
    }
}

}  // namespace hexmarch
