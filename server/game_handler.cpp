// The listener: accepts clients and gives each the lowest free slot.

#include "server/server.h"

#include "common/exception.h"
#include "common/outermost.h"
#include "server/client_handler.h"

#include <algorithm>
#include <chrono>

namespace hexmarch {
namespace {

// A failed accept is retried, sooner at first, then at most this far apart.
constexpr auto first_accept_retry = std::chrono::milliseconds(10);
constexpr auto longest_accept_retry = std::chrono::milliseconds(1000);

}  // namespace

void Server::game_handler()
{
    run_guarded(Place::game_handler, [this] {
        auto retry = first_accept_retry;
        while (!closing) {
            auto command = std::make_shared<Socket>(-1);
            try {
                command->attach(listener.accept());
                retry = first_accept_retry;
            } catch (const Exception& error) {
                if (closing)
                    return;
                // A failed accept is passing (a client that gave up before it
                // was accepted, no descriptor free while a crowd holds them
                // all): the listener waits and tries again for as long as the
                // server runs, never giving up on new players.
                peer_reports.report(error.report());
                std::unique_lock lock(wake_lock);
                wake.wait_for(lock, retry, [this] { return closing.load(); });
                retry = std::min(retry * 2, std::chrono::duration_cast<std::chrono::milliseconds>(longest_accept_retry));
                continue;
            }
            const int slot = closing ? -1 : give_out_slot(command);
            // All six slots in use: the client learns it at once instead of
            // waiting for a reply that never comes (the connection closes).
            if (slot < 0)
                continue;
            start_client_handler(slot, std::move(command));
        }
    });
}

int Server::give_out_slot(const std::shared_ptr<Socket>& command)
{
    std::lock_guard guard(game_lock);
    for (int number = 0; number < slot_count; ++number) {
        Slot& slot = slot_table[number];
        if (!slot.in_use) {
            slot.in_use = true;
            slot.counted = false;
            slot.command = command;
            return number;
        }
    }
    return -1;
}

void Server::start_client_handler(int slot, std::shared_ptr<Socket> command)
{
    std::lock_guard guard(threads_lock);
    // Handlers that have ended are joined here, so the list stays short.
    std::erase_if(handler_threads, [](Handler_thread& handler) {
        if (!*handler.done)
            return false;
        handler.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    handler_threads.reserve(handler_threads.size() + 1);
    try {
        handler_threads.push_back({std::thread([this, slot, command, done] {
                                       run_client_handler(*this, slot, command);
                                       *done = true;
                                   }),
                                   done});
    } catch (...) {
        // No thread to serve it: the slot goes back and the client away.
        release_slot(slot);
        command->close_connection();
        throw;
    }
}

}  // namespace hexmarch
