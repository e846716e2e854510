// The listener: accepts clients and gives each the lowest free slot; closes
// connections that stay silent, and gives a newcomer that finds every slot
// taken the slot of the one silent longest.

#include "server/server.h"

#include "common/exception.h"
#include "common/outermost.h"
#include "server/client_handler.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace hexmarch {
namespace {

// A failed accept is retried, sooner at first, then at most this far apart.
constexpr auto first_accept_retry = std::chrono::milliseconds(10);
constexpr auto longest_accept_retry = std::chrono::milliseconds(1000);
// How often the listener looks for silent connections while nobody comes.
constexpr auto silence_check = std::chrono::milliseconds(100);
// How long a newcomer waits for the slot it takes over to be freed.
constexpr auto takeover_wait = std::chrono::milliseconds(1000);

// A free slot becomes the newcomer's (under the game lock).
void hand_out(Slot& slot, const std::shared_ptr<Socket>& command)
{
    slot.in_use = true;
    slot.counted = false;
    slot.connect_said = false;
    slot.given_out = std::chrono::steady_clock::now();
    slot.command = command;
}

}  // namespace

void Server::game_handler()
{
    run_guarded(Place::game_handler, [this] {
        auto retry = first_accept_retry;
        while (!closing) {
            const bool someone_waits = listener.wait_for_connection(silence_check);
            if (closing)
                return;
            close_silent_connections();
            if (!someone_waits)
                continue;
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
            int slot = closing ? -1 : give_out_slot(command);
            if (slot < 0 && !closing)
                slot = take_over_silent_slot(command);
            // All six slots held by clients that spoke: the client learns it
            // at once instead of waiting for a reply that never comes (the
            // connection closes).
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
            hand_out(slot, command);
            return number;
        }
    }
    return -1;
}

void Server::close_silent_connections()
{
    std::lock_guard guard(game_lock);
    const auto now = std::chrono::steady_clock::now();
    for (Slot& slot : slot_table)
        if (slot.in_use && !slot.connect_said && slot.command &&
            now - slot.given_out > std::chrono::milliseconds(settings.connect_limit_ms))
            // Its handler's read fails, and the handler frees the slot.
            slot.command->shut_down();
}

int Server::take_over_silent_slot(const std::shared_ptr<Socket>& command)
{
    int silent = -1;
    {
        std::lock_guard guard(game_lock);
        const auto now = std::chrono::steady_clock::now();
        for (int number = 0; number < slot_count; ++number) {
            const Slot& slot = slot_table[number];
            if (slot.in_use && !slot.connect_said && slot.command &&
                now - slot.given_out >= std::chrono::milliseconds(settings.takeover_after_ms) &&
                (silent < 0 || slot.given_out < slot_table[silent].given_out))
                silent = number;
        }
        if (silent < 0)
            return -1;
        slot_table[silent].command->shut_down();
    }
    // Its handler frees the slot as soon as its read has failed.
    const auto give_up = std::chrono::steady_clock::now() + takeover_wait;
    while (!closing && std::chrono::steady_clock::now() < give_up) {
        {
            std::lock_guard guard(game_lock);
            if (!slot_table[silent].in_use) {
                hand_out(slot_table[silent], command);
                return silent;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

void Server::note_connect_said(int number)
{
    std::lock_guard guard(game_lock);
    slot_table[number].connect_said = true;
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
