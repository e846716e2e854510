/*
 * Starts and ends one game server and carries its reports and its news to the operator. A first
 * game owns the event loop and its threads: open starts them and close joins them. A further game
 * borrows the first one's loop, so its constructor starts its ticks and its close ends only its
 * own clients. While reports_end is false, reports wait in a bounded queue for the writer thread;
 * otherwise they go straight to the error box.
 */
#include "server/server.h"

#include "common/error_box.h"
#include "common/fp_traps.h"
#include "common/outermost.h"
#include "server/client_handler.h"
#include "server/computer_seat.h"

#include <asio/post.hpp>

#include <chrono>
#include <utility>

namespace hexmarch {
namespace {

// Reports waiting to be shown; past this, they are counted and left out.
constexpr std::size_t most_waiting_reports = 100;

}  // namespace

std::uint32_t steady_clock_ms()
{
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count starts again from 0 after 4294967296 ms, about
    // 49.7 days. Only unsigned differences between readings hold across that wrap.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

Server_settings settings_from(const Server_config& config, Metrics* metrics, Ban_list* bans)
{
    // Fields not set here keep their defaults, such as the 5000 ms write limit and boxes_wait.
    Server_settings settings;
    settings.port = config.port;
    settings.speed = config.speed;
    settings.command_rate = config.command_rate;
    settings.spectator_limit = config.spectators;
    settings.seat_grace_seconds = config.seat_grace_seconds;
    settings.held_side_level = config.held_side;
    settings.metrics = metrics;
    settings.bans = bans;
    settings.metrics_address = config.metrics;
    settings.replay.directory = config.replay_directory;
    settings.replay.keep = config.replay_keep;
    return settings;
}

Server::Server(Random_source& random_source, Server_settings server_settings)
    : Server(std::move(server_settings))
{
    // The delegated constructor has already made the board, so its source is replaced here. Only a
    // pointer is kept: the source must outlive the server.
    forced_random = &random_source;
    board->set_random_source(random_source);
}

Server::Server(Game_host& owner, Server& first, int game_number, Server_settings server_settings)
    : host(&owner), first_game(&first), number_in_host(game_number), settings(std::move(server_settings)),
      metrics(settings.metrics ? *settings.metrics : own_metrics), bans(settings.bans ? *settings.bans : own_bans),
      loop(first.loop), acceptor(loop), accept_retry(loop), accept_retry_after(0), tick_timer(loop),
      board(std::make_unique<Board>()), peer_reports([this](const std::string& text) { report(text); })
{
    // A negative limit counts as 0. Both vectors need the same size, as place and handler_of index
    // them alike: number slot_count + 2 is entry 2 in each.
    watcher_table.resize(static_cast<std::size_t>(std::max(settings.spectator_limit, 0)));
    watcher_handlers.resize(watcher_table.size());
    // The capture copies the old clock before the assignment, so the new one calls that and not
    // itself. At speed 4 a reading of 250 becomes 1000; a speed of 1 or less leaves the clock
    // alone.
    if (settings.speed > 1)
        settings.clock = [clock = settings.clock, speed = static_cast<std::uint32_t>(settings.speed)] {
            return clock() * speed;
        };
    settings.replay.game_number = game_number;
    settings.replay.dropped_counter = &metrics.replay_messages_dropped;
    recorder = std::make_unique<Replay_recorder>(settings.replay, [this](const std::string& text) { report(text); });
    reports_end = true;
    // Without a view, show_end shows nothing and show_player_count only updates the metrics.
    view = nullptr;
    listening_port = first.port();
    Metrics::add(metrics.games, 1);
    if (settings.run_update_loop)
        asio::post(loop, [this] { tick_loop(); });
}

Server::Server(Server_settings server_settings)
    : settings(std::move(server_settings)), metrics(settings.metrics ? *settings.metrics : own_metrics),
      bans(settings.bans ? *settings.bans : own_bans), loop(own_loop), acceptor(loop), accept_retry(loop),
      accept_retry_after(0),
      tick_timer(loop), board(std::make_unique<Board>()),
      peer_reports([this](const std::string& text) { report(text); })
{
    // Set before the recorder is made, since it is built from these settings.
    settings.replay.dropped_counter = &metrics.replay_messages_dropped;
    recorder = std::make_unique<Replay_recorder>(settings.replay, [this](const std::string& text) { report(text); });
    watcher_table.resize(static_cast<std::size_t>(std::max(settings.spectator_limit, 0)));
    watcher_handlers.resize(watcher_table.size());
    if (settings.speed > 1)
        settings.clock = [clock = settings.clock, speed = static_cast<std::uint32_t>(settings.speed)] {
            // Wraps with the clock, as the timing expects.
            return clock() * speed;
        };
    // Until the report writer runs (and always, when boxes never wait),
    // reports are shown where they come from.
    reports_end = true;
}

// Destroying a std::thread that is still joinable ends the program, so close has to join them
// before the members go.
Server::~Server() { close(); }

bool Server::open(Server_view& server_view)
{
    view = &server_view;
    // Listening on return, so that a client may connect at once.
    if (!run_guarded(Place::game_handler, [this] { open_listener(); }))
        return false;
    if (settings.metrics_address) {
        metrics_endpoint.emplace(loop, [this] { return prometheus_text(metrics); });
        if (const auto problem = metrics_endpoint->open(*settings.metrics_address)) {
            // No thread runs yet, so the listener can be closed from here; a false return then
            // leaves no port held.
            metrics_endpoint.reset();
            asio::error_code ignored;
            acceptor.close(ignored);
            error_box(*problem);
            return false;
        }
    }
    Metrics::add(metrics.games, 1);
    if (settings.boxes_wait) {
        {
            std::lock_guard guard(reports_lock);
            // Must be false before the writer starts: with an empty queue and reports_end true, it
            // would return at once.
            reports_end = false;
        }
        report_thread = std::thread([this] { run_guarded(Place::report_writer, [this] { report_writer(); }); });
    }
    network_thread = std::thread([this] {
        // The loop runs the rules, and only it has their traps.
        enable_fp_traps();
        run_guarded(Place::network_loop, [this] { network_loop(); }, [this](const std::string& text) { report(text); });
    });
    return true;
}

void Server::network_loop()
{
    // Work must be queued before run: an io_context that runs out of work stops, which ends the
    // loop below. An exception that leaves run does not stop it, so run can simply be called
    // again.
    accept_loop();
    if (settings.run_update_loop)
        asio::post(loop, [this] { tick_loop(); });
    // A failure that escapes one piece of work is reported, and the loop
    // goes on with the rest.
    while (!loop.stopped())
        run_guarded(Place::network_loop, [this] { loop.run(); }, [this](const std::string& text) { report(text); });
}

void Server::close()
{
    // A plain bool, read and set without a lock: calls to close must not overlap.
    if (closed)
        return;
    closed = true;
    if (first_game != nullptr) {
        // A further game: its clients end on the first game's loop, which
        // runs on.
        on_the_loop([this] {
            closing = true;
            shut_everything();
        });
        Metrics::add(metrics.games, -1);
        // Settles this game's part of the players figure: with 3 counted and none left, it adds
        // -3.
        show_player_count();
        return;
    }
    closing = true;
    // Not joinable when open failed or was not called; the game was then never counted, so nothing
    // is taken off. Otherwise the posted work ends with loop.stop, which lets join return.
    if (network_thread.joinable()) {
        asio::post(loop, [this] { shut_everything(); });
        network_thread.join();
        Metrics::add(metrics.games, -1);
    }
    {
        // Comes after the network thread is joined, so that reports from its last work still reach
        // the queue.
        std::lock_guard guard(reports_lock);
        reports_end = true;
    }
    reports_changed.notify_all();
    if (report_thread.joinable())
        report_thread.join();
}

void Server::shut_everything()
{
    asio::error_code ignored;
    acceptor.close(ignored);
    accept_retry.cancel();
    tick_timer.cancel();
    if (metrics_endpoint)
        metrics_endpoint->close();
    for (auto& handler : handlers)
        if (handler)
            handler->end();
    for (auto& handler : watcher_handlers)
        if (handler)
            handler->end();
    // A further game shares this loop with the others, so stopping it would end them too.
    if (first_game == nullptr)
        loop.stop();
}

std::int32_t Server::port() const { return listening_port; }

void Server::report(std::string text)
{
    if (first_game != nullptr) {
        first_game->report("Game " + std::to_string(number_in_host) + ": " + text);
        return;
    }
    {
        std::lock_guard guard(reports_lock);
        if (!reports_end) {
            if (reports.size() < most_waiting_reports)
                reports.push_back(std::move(text));
            else
                ++reports_left_out;
            reports_changed.notify_all();
            return;
        }
    }
    // Outside the lock, because the box may wait and would block every other reporter.
    error_box(text);
}

void Server::report_writer()
{
    std::unique_lock guard(reports_lock);
    for (;;) {
        reports_changed.wait(guard, [this] { return !reports.empty() || reports_end; });
        // Empty here means that reports_end is set. Reports still queued at the end are shown
        // first.
        if (reports.empty())
            return;
        std::string text = std::move(reports.front());
        reports.pop_front();
        // The count goes with the last queued report: if 103 arrive before the writer takes one,
        // 100 wait and the hundredth ends with "3 more reports were left out".
        if (reports.empty() && reports_left_out > 0)
            text += "\n" + std::to_string(std::exchange(reports_left_out, 0)) + " more reports were left out";
        guard.unlock();
        // May wait for the operator; nothing else waits for this thread.
        error_box(text);
        guard.lock();
    }
}

void Server::show_end(const End_events& events, const std::string& winner_name)
{
    // A negative winner means that nobody has won.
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
    // Read once, so that the metrics and the view get the same number. The metrics take only the
    // change, even while closing: 3 counted and 5 now adds 2.
    const int count = players;
    // Several games count into one figure.
    Metrics::add(metrics.players, count - std::exchange(counted_in_metrics, count));
    // While the server closes, its handlers end one by one: no news.
    if (count == shown_players || view == nullptr || closing)
        return;
    shown_players = count;
    view->show_player_count(count);
}

}  // namespace hexmarch
