/*
 * Brings a client back to its seat after the connection drops, trying from a thread of its own
 * until the side is known again or the grace has run out. begin_return() sets due and wakes
 * return_loop(), which counts down each pause and calls try_once(). The flags that the threads
 * share are read and set under lock, and wake cuts the waits short on a stop. Without a token from
 * token_given() no return begins.
 */
#include "client/seat_return.h"

#include "client/client.h"
#include "client/server_link.h"
#include "common/error_box.h"
#include "common/exception.h"
#include "protocol/extension_lines.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

namespace hexmarch {
namespace {

// How often a try looks whether the side is known again.
constexpr auto try_look = std::chrono::milliseconds(100);

}  // namespace

Seat_return::Seat_return(Client& owner) : client(owner) {}

Seat_return::~Seat_return() { finish(); }

void Seat_return::token_given(const std::vector<std::string>& fields)
{
    if (fields.size() != 2 || !protocol::seat_token_shape(fields[0]))
        return;
    int seconds = 0;
    const std::string& text = fields[1];
    // The number has to fill the field: "30s" is refused, and the earlier token and grace then
    // stay. Zero is taken, but begin_return() declines it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds < 0)
        return;
    std::lock_guard guard(lock);
    token = fields[0];
    grace = std::chrono::seconds(seconds);
}

std::string Seat_return::join_line() const
{
    std::lock_guard guard(lock);
    return coming_back && !token.empty() ? protocol::encode_seat_claim(token) : protocol::encode_seat_wanted();
}

bool Seat_return::begin_return()
{
    const Status_facts facts = client.status.facts();
    // Only into a game that runs: after its end there is no seat to keep.
    const bool game_runs = facts.board_seen && !facts.stopped && facts.winner < 0 && !facts.watching;
    std::lock_guard guard(lock);
    if (stopped || token.empty() || grace.count() <= 0 || !game_runs)
        return false;
    lost_at = std::chrono::steady_clock::now();
    due = true;
    coming_back = true;
    // The thread is started at the first loss and serves later ones too, sleeping in return_loop()
    // until due is set again.
    if (!thread.joinable())
        thread = std::thread([this] { return_loop(); });
    wake.notify_all();
    return true;
}

bool Seat_return::returning() const
{
    std::lock_guard guard(lock);
    return coming_back;
}

void Seat_return::stop()
{
    {
        std::lock_guard guard(lock);
        stopped = true;
        coming_back = false;
    }
    wake.notify_all();
}

void Seat_return::finish()
{
    stop();
    // A thread cannot join itself, so a call from the return thread only sets the stop.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

bool Seat_return::wait_until(std::chrono::steady_clock::time_point when)
{
    std::unique_lock guard(lock);
    return !wake.wait_until(guard, when, [this] { return stopped; });
}

void Seat_return::return_loop()
{
    for (;;) {
        std::chrono::steady_clock::time_point give_up_at;
        {
            std::unique_lock guard(lock);
            wake.wait(guard, [this] { return stopped || due; });
            if (stopped)
                return;
            due = false;
            // The server's wait began near when ours did; a try that starts
            // before it ends may still find the seat.
            give_up_at = lost_at + grace;
        }
        auto pause = first_return_pause;
        bool back = false;
        while (!back && std::chrono::steady_clock::now() < give_up_at) {
            const auto start = std::chrono::steady_clock::now();
            // Shows the seconds left, one second a turn. The deadlines count from start, so small
            // delays do not add up: a pause of 4 s shows 4, 3, 2, 1 and waits until 1, 2, 3 and 4
            // s after start. The pauses run 1, 2, 4, 8 and then stay at 8.
            for (auto left = pause; left.count() > 0; left -= std::chrono::seconds(1)) {
                client.status.returning(static_cast<int>(left.count()));
                if (!wait_until(start + (pause - left) + std::chrono::seconds(1)))
                    return;
            }
            back = try_once();
            {
                std::lock_guard guard(lock);
                if (stopped)
                    return;
            }
            pause = std::min(pause * 2, longest_return_pause);
        }
        {
            std::lock_guard guard(lock);
            coming_back = false;
        }
        if (!back) {
            client.status.connection_lost();
            client.link_ended = true;
            error_box("Lost the connection to the game, and could not return to it within " +
                      std::to_string(grace.count()) + " seconds\n" + server_line(client.server_host, client.server_port));
        }
    }
}

bool Seat_return::try_once()
{
    {
        std::lock_guard guard(lock);
        attempt_failed = false;
    }
    client.status.returning(0);
    std::unique_ptr<Server_link> old;
    {
        // No side until the new link's answer: orders wait for it.
        std::lock_guard guard(client.link_lock);
        client.side_stored = false;
        old = std::exchange(client.link, std::make_unique<Server_link>(client));
    }
    // Ended after link_lock is released, so that the lock is held for the exchange alone.
    old->end();
    old.reset();
    client.one_connection = false;
    client.compact_boards = false;
    client.leave_due = false;
    // Cleared before the new link starts, since the wait below gives up as soon as it sees
    // link_ended set.
    client.link_ended = false;
    client.link->start_in_background([this](std::exception_ptr) {
        {
            std::lock_guard guard(lock);
            attempt_failed = true;
        }
        wake.notify_all();
    });
    // Connected, the link asks the window or computer player to join, which
    // claims the seat (join_line); then the answer names the side.
    const auto limit = std::chrono::steady_clock::now() + connect_limit + answer_limit;
    std::unique_lock guard(lock);
    // A stop or a failed start signals wake and ends the wait at once; side_stored and link_ended
    // are looked at again at least about every 100 ms. The result is side_stored itself, so an
    // answer that comes right at the limit still counts.
    while (!stopped && !attempt_failed && !client.side_stored && !client.link_ended &&
           std::chrono::steady_clock::now() < limit)
        wake.wait_for(guard, try_look);
    return client.side_stored;
}

}  // namespace hexmarch
