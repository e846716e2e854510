// The clock: a tick every 0.4 s advances a running game by the time that
// really passed and sends every connected client the changed cells.

#include "common/outermost.h"
#include "server/messages.h"
#include "server/server.h"

#include <chrono>

namespace hexmarch {

void Server::update_handler()
{
    run_guarded(Place::update_handler, [this] {
        while (!closing) {
            const std::uint32_t sleep_ms = update_pass(settings.clock());
            if (sleep_ms == 0)
                continue;
            std::unique_lock lock(wake_lock);
            wake.wait_for(lock, std::chrono::milliseconds(sleep_ms), [this] { return closing.load(); });
        }
    });
}

std::uint32_t Server::update_pass(std::uint32_t now_ms)
{
    const Update_step step = timing.pass(now_ms);
    if (!step.tick_due)
        return step.sleep_ms;
    if (game_running)
        tick(step.elapsed_ms * 0.001);
    return 0;
}

void Server::tick(double seconds)
{
    std::lock_guard guard(game_lock);
    board->advance(seconds);
    for (Slot& slot : slot_table)
        if (slot.in_use && slot.back_connection && !send_update(*slot.back_connection, *board, write_limit()))
            drop_client(slot);
    // Whether anybody got them or not: a change is sent once.
    board->clear_changes();
}

}  // namespace hexmarch
