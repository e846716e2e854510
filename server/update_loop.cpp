// The clock: a tick every 0.4 s, on the network loop's timer, advances a
// running game by the time that really passed and queues the changed cells
// for every connected client.

#include "common/outermost.h"
#include "protocol/extension_lines.h"
#include "protocol/player_name.h"
#include "server/server.h"

#include <asio/post.hpp>

#include <chrono>

namespace hexmarch {

void Server::tick_loop()
{
    if (closing)
        return;
    peer_reports.flush();
    std::uint32_t sleep_ms = 0;
    // A failure of the rules stops the clock, as it ended the update
    // handler: the board no longer advances until the server is restarted.
    if (!run_guarded(Place::update_handler, [&] { sleep_ms = update_pass(settings.clock()); },
                     [this](const std::string& text) { report(text); }))
        return;
    if (sleep_ms == 0) {
        // The next pass at once, after what the network has waiting.
        asio::post(loop, [this] { tick_loop(); });
        return;
    }
    // The clock's milliseconds pass speed times as fast as real ones.
    const std::uint32_t speed = static_cast<std::uint32_t>(settings.speed);
    tick_timer.expires_after(std::chrono::milliseconds((sleep_ms + speed - 1) / speed));
    tick_timer.async_wait([this](const asio::error_code& error) {
        if (!error)
            tick_loop();
    });
}

std::uint32_t Server::update_pass(std::uint32_t now_ms)
{
    const Update_step step = timing.pass(now_ms);
    if (!step.tick_due)
        return step.sleep_ms;
    // The timing runs on through a pause, so the first tick after it
    // advances by one tick's time, not the pause's.
    if (game_running && !game_paused)
        tick(step.elapsed_ms * 0.001);
    return 0;
}

void Server::tick(double seconds)
{
    End_events events;
    std::string winner_name;
    bool seats_freed = false;
    std::vector<Computer_step> computer_steps;
    const auto started = std::chrono::steady_clock::now();
    {
        std::lock_guard guard(game_lock);
        // A win found by the tick before may have stopped the game since
        // the loop looked, or the operator paused it.
        if (!game_running || game_paused)
            return;
        board->advance(seconds);
        game_seconds += seconds;
        // Encoded for each client from its view under the lock and queued;
        // the loop writes them once the lock is let go.
        queue_updates_for_all();
        board->clear_changes();
        // What the computer presses goes out with the next tick's update.
        computer_steps = computer_seats_see();

        // After the update that shows it.
        events = game_end.observe(*board, game_seconds);
        for (const int side : events.out)
            queue_line_for_all(protocol::encode_side_out(side));
        if (events.winner >= 0) {
            game_running = false;
            if (events.time_up)
                queue_line_for_all(protocol::encode_time_up());
            queue_line_for_all(protocol::encode_game_over(events.winner));
            winner_name = protocol::shown_name(slot_table[events.winner].name, events.winner);
            seats_freed = free_held_seats();
        }
        recorder->ticked(*board, *board_records, game_seconds, events);
    }
    if (seats_freed)
        show_player_count();
    computer_seats_play(std::move(computer_steps));
    Metrics::add(metrics.ticks);
    metrics.tick_seconds.observe(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    show_end(events, winner_name);
}

void Server::queue_for_all(const Back_connection::Message& message)
{
    for_every_place([&](Slot& slot) {
        if (slot.in_use && slot.back_connection)
            slot.back_connection->queue(message);
    });
}

void Server::queue_line(Slot& slot, std::string line)
{
    if (slot.in_use && slot.back_connection)
        slot.back_connection->queue(std::make_shared<const std::string>(std::move(line)));
}

void Server::queue_line_for_all(std::string line)
{
    queue_for_all(std::make_shared<const std::string>(std::move(line)));
}

}  // namespace hexmarch
