// Start, Stop and Exit of a game, as the control panel and the console ask.

#include "common/error_box.h"
#include "common/exception.h"
#include "server/messages.h"
#include "server/server.h"

namespace hexmarch {

bool Server::start_game(const Game_options& options)
{
    std::string failure;
    {
        std::lock_guard guard(game_lock);
        // The new game is built beside the old board, which stays as the
        // clients last saw it when a base cannot be placed.
        auto fresh = std::make_unique<Board>();
        fresh->set_random_source(random);
        fresh->initialise(options.explore, options.hide_enemy_vectors, options.attrition, options.disrupt);
        try {
            for (int number = 0; number < slot_count; ++number)
                if (slot_table[number].in_use)
                    fresh->place_bases(number, options.bases, options.group_bases);
        } catch (const Exception& error) {
            failure = error.report();
        }
        if (failure.empty()) {
            board = std::move(fresh);
            for (Slot& slot : slot_table)
                if (slot.in_use && slot.back_connection &&
                    !send_whole_board(*slot.back_connection, *board, write_limit()))
                    drop_client(slot);
            game_running = true;
        }
    }
    if (!failure.empty()) {
        error_box(failure);
        return false;
    }
    return true;
}

void Server::stop_game() { game_running = false; }

void Server::exit_game()
{
    std::lock_guard guard(game_lock);
    game_running = false;
    for (Slot& slot : slot_table)
        if (slot.in_use && slot.back_connection)
            send_shut_down(*slot.back_connection, write_limit());
}

void Server::drop_client(Slot& slot)
{
    slot.back_connection.reset();
    if (slot.command)
        slot.command->shut_down();
}

}  // namespace hexmarch
