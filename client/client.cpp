/*
 * Passes the window's calls on to the server link, with the seat object deciding what changes
 * while the client is coming back to a lost seat. Input becomes protocol lines that are queued on
 * the link. Where link_lock is taken, it keeps the link from being replaced during the call.
 */
#include "client/client.h"

#include "client/computer_name.h"
#include "client/input.h"
#include "client/seat_return.h"
#include "client/server_link.h"
#include "protocol/game_list.h"

namespace hexmarch {

std::string server_line(const std::string& host, std::int32_t port)
{
    return "Server: " + host + ", port " + std::to_string(port);
}

Client::Client(std::int32_t port)
    : server_port(port), link(std::make_unique<Server_link>(*this)), seat(std::make_unique<Seat_return>(*this))
{
}

Client::~Client()
{
    // The loop thread works on this object's members, so it has to be gone before they are
    // destroyed.
    end_server_link();
}

void Client::start_server_link()
{
    std::lock_guard guard(link_lock);
    link->start();
}

void Client::start_server_link_in_background(std::function<void(std::exception_ptr)> failed)
{
    std::lock_guard guard(link_lock);
    link->start_in_background(std::move(failed));
}

void Client::send_connect()
{
    std::lock_guard guard(link_lock);
    link->ask_to_join(player_name.empty() ? computer_name() : player_name, watch);
}

void Client::stop_server_link()
{
    // Leaving: no return after this.
    seat->stop();
    std::lock_guard guard(link_lock);
    link->leave();
}

// While a return to the seat is under way the old link has ended, yet this stays false.
bool Client::server_link_ended() const { return link_ended && !seat->returning(); }

void Client::seat_token(const std::vector<std::string>& fields) { seat->token_given(fields); }

bool Client::return_to_seat() { return seat->begin_return(); }

void Client::pointer_moved(std::int32_t x, std::int32_t y)
{
    pointer = pointer_position(x, y);
}

void Client::send_mouse(int button, std::int32_t x, std::int32_t y)
{
    // The pointer is stored first because the line is built from it; it moves even when the order
    // is then dropped.
    pointer_moved(x, y);
    std::lock_guard guard(link_lock);
    // While coming back, orders would go out before the seat is ours.
    if (!side_stored && seat->returning())
        return;
    link->queue_line({mouse_line(button, pointer), false, false});
}

std::string Client::lines_choosing_the_game() const
{
    if (!seat->returning())
        return game_lines;
    // The seat's token stands for the password's proof.
    const std::int32_t game = opened != 0 ? opened.load() : chosen_game;
    // An opened game wins over the chosen one: opened 7 with chosen 0 joins game 7. With both 0 no
    // line is sent before the join.
    return game > 0 ? protocol::encode_join_game(game) : std::string();
}

void Client::start_opened_game()
{
    if (link && opened != 0)
        link->queue_line({protocol::encode_start_game(), false, false});
}

void Client::send_key(std::uint32_t character)
{
    std::lock_guard guard(link_lock);
    if (!side_stored && seat->returning())
        return;
    link->queue_line({key_line(key_code(character), pointer), false, false});
}

void Client::end_server_link()
{
    // The seat goes first: a return makes the link anew, so one still running could replace the
    // link being ended.
    seat->finish();
    link->end();
}

}  // namespace hexmarch
