// Start, Stop and Exit of a game, as the control panel and the console ask.

#include "common/error_box.h"
#include "common/exception.h"
#include "common/outermost.h"
#include "protocol/extension_lines.h"
#include "server/server.h"

#include <asio/post.hpp>

#include <chrono>
#include <future>
#include <thread>
#include <memory>
#include <vector>

namespace hexmarch {

bool Server::start_game(const Game_options& options)
{
    std::string failure;
    // Generation is rules: it runs where the rules run, with their traps,
    // and never on the caller's thread, which may be a window's.
    on_the_loop([&] {
        if (!run_guarded(Place::network_loop, [&] { failure = build_game(options); },
                         [&](const std::string& text) { failure = text; }))
            return;
    });
    // Held seats freed for the new game change the count.
    show_player_count();
    if (!failure.empty()) {
        error_box(failure);
        return false;
    }
    return true;
}

std::string Server::build_game(const Game_options& options)
{
    std::lock_guard guard(game_lock);
    // The new game is built beside the old board, which stays as the
    // clients last saw it when a base cannot be placed.
    auto fresh = std::make_unique<Board>();
    if (forced_random != nullptr)
        fresh->set_random_source(*forced_random);
    fresh->initialise(options.explore, options.hide_enemy_vectors, options.attrition, options.disrupt);
    // A side held for a player who dropped takes no part in the new game.
    free_held_seats();
    try {
        for (int number = 0; number < slot_count; ++number)
            // Connections that never said "connect" take no part.
            if (slot_table[number].counted)
                fresh->place_bases(number, options.bases, options.group_bases);
    } catch (const Exception& error) {
        return box_text(error);
    }
    board = std::move(fresh);
    queue_boards_for_all();
    recorder->game_started(replay_header(options, settings.speed, slot_table), *board, *board_records);
    game_end.reset();
    game_end.set_time_limit(options.time_limit_minutes * 60.0);
    game_begun = true;
    game_seconds = 0;
    game_paused = false;
    game_running = true;
    return "";
}

void Server::on_the_loop(const std::function<void()>& work)
{
    if (!loop_runs() || on_loop_thread()) {
        work();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    asio::post(loop, [&work, done] {
        work();
        done->set_value();
    });
    // A loop that stopped before it came to the work never will; the loop's
    // thread has nothing left that could run beside it then.
    while (finished.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout)
        if (loop.stopped()) {
            if (finished.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout)
                work();
            return;
        }
}

bool Server::on_loop_thread() const
{
    const Server& runner = first_game != nullptr ? *first_game : *this;
    return std::this_thread::get_id() == runner.network_thread.get_id();
}

bool Server::loop_runs() const
{
    const Server& runner = first_game != nullptr ? *first_game : *this;
    return runner.network_thread.joinable();
}

void Server::stop_game()
{
    bool seats_freed = false;
    {
        std::lock_guard guard(game_lock);
        // "game-stopped" ends a pause for the clients too.
        game_paused = false;
        if (game_running.exchange(false)) {
            queue_line_for_all(protocol::encode_game_stopped());
            recorder->game_stopped(game_seconds);
        }
        // Nobody comes back to a game that has ended.
        seats_freed = free_held_seats();
    }
    if (seats_freed)
        show_player_count();
}

void Server::catch_up(Slot& slot)
{
    if (!game_begun || !slot.back_connection)
        return;
    queue_line(slot, protocol::encode_game_clock(static_cast<std::int32_t>(game_seconds)));
    queue_board(slot);
    for (int side = 0; side < slot_count; ++side)
        if (game_end.is_out(side))
            queue_line(slot, protocol::encode_side_out(side));
    if (game_end.won_at_time_limit())
        queue_line(slot, protocol::encode_time_up());
    if (game_end.winner() >= 0)
        queue_line(slot, protocol::encode_game_over(game_end.winner()));
    else if (!game_running)
        queue_line(slot, protocol::encode_game_stopped());
    else if (game_paused)
        queue_line(slot, protocol::encode_game_paused());
}

void Server::exit_game()
{
    std::vector<std::shared_ptr<Back_connection>> leaving;
    {
        std::lock_guard guard(game_lock);
        game_running = false;
        const auto shut_down = std::make_shared<const std::string>(protocol::encode_shut_down());
        for_every_place([&](Slot& slot) {
            if (slot.in_use && slot.back_connection) {
                slot.back_connection->queue_last(shut_down);
                leaving.push_back(slot.back_connection);
            }
        });
    }
    // Every client's queue drains at once; one deadline for them all.
    const auto deadline = std::chrono::steady_clock::now() + write_limit();
    for (const auto& back_connection : leaving)
        back_connection->wait_written(deadline);
}

}  // namespace hexmarch
