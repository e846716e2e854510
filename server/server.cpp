#include "server/server.h"

#include "common/fp_traps.h"
#include "common/outermost.h"

#include <chrono>

namespace hexmarch {

std::uint32_t steady_clock_ms()
{
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

Server::Server(Random_source& random_source, Server_settings server_settings)
    : random(random_source), settings(std::move(server_settings)), board(std::make_unique<Board>())
{
    board->set_random_source(random);
    if (settings.speed > 1)
        settings.clock = [clock = settings.clock, speed = static_cast<std::uint32_t>(settings.speed)] {
            // Wraps with the clock, as the timing expects.
            return clock() * speed;
        };
}

Server::~Server() { close(); }

bool Server::open(Server_view& server_view)
{
    view = &server_view;
    // Listening on return, so that a client may connect at once.
    run_guarded(Place::game_handler, [this] { listener = Listener(settings.port); });
    if (!listener.is_open())
        return false;
    game_thread = std::thread([this] {
        enable_fp_traps();
        game_handler();
    });
    if (settings.run_update_loop)
        update_thread = std::thread([this] {
            enable_fp_traps();
            update_handler();
        });
    return true;
}

void Server::close()
{
    if (closed)
        return;
    closed = true;
    closing = true;
    // Wakes the listener from its accept.
    listener.shut_down();
    if (game_thread.joinable())
        game_thread.join();
    // No slot is given out any more; every handler still serving one owns
    // its open command connection, and a failed read ends it.
    {
        std::lock_guard guard(game_lock);
        for (Slot& slot : slot_table)
            if (slot.in_use && slot.command)
                slot.command->shut_down();
    }
    {
        std::lock_guard guard(wake_lock);
        wake.notify_all();
    }
    if (update_thread.joinable())
        update_thread.join();
    for (auto& handler : handler_threads)
        handler.thread.join();
    handler_threads.clear();
    listener = Listener();
}

std::int32_t Server::port() const { return listener.port(); }

void Server::show_end(const End_events& events, const std::string& winner_name)
{
    if (events.out.empty() && events.winner < 0)
        return;
    std::lock_guard guard(display_lock);
    if (view == nullptr || closing)
        return;
    for (const int side : events.out)
        view->show_side_out(side);
    if (events.winner >= 0)
        view->show_winner(events.winner, winner_name, events.time_up);
}

void Server::show_player_count()
{
    std::lock_guard guard(display_lock);
    const int count = players;
    // While the server closes, its handlers end one by one: no news.
    if (count == shown_players || view == nullptr || closing)
        return;
    shown_players = count;
    view->show_player_count(count);
}

}  // namespace hexmarch
