#pragma once
// The server's one state object: the board, the six slots, the player count,
// the game lock and the running flag, and the threads that work on them.
// The program makes one on port 3333; tests make their own on port 0 with a
// fake clock and forced random draws.
//
// Threads: a fixed few, whatever the number of clients.
// - network_loop: one event loop that owns the listener (accept_loop), every
//   command connection (server/client_handler.h), every back or
//   one-connection stream (server/back_connection.h) and the tick timer
//   (tick_loop). It runs the rules (player commands and ticks), so it alone
//   of the server's threads has the floating-point traps on.
// - report_writer: shows what peers cause (report_limiter.h) and the
//   failures of the loop, so that an error box waiting for the operator
//   never holds up the network. Only where boxes may wait (the settings'
//   boxes_wait): the console's boxes are queued lines, shown by the thread
//   that reports them.
// - the caller's: open, close, start_game, stop_game, exit_game; tests and
//   benchmarks also update_pass and inspect.
//
// The game lock makes each of these whole with respect to the others: one
// player command; giving out or freeing a slot; recording a "connect"; the
// slot changes of a "disconnect"; a tick (advance, encoding the changes and
// queueing them for every client, clearing the changed flags); a start
// (building the board, queueing it); queueing the exit's "shut-down"
// messages. It is held only by the rules and by what reads the board or the
// slots, never across a network operation: under it messages are only
// queued, and the loop writes them after it is let go. Calls into the view
// are made without it.
//
// A client whose connection fails, or whose queue grows past its limits, is
// dropped: its connections are closed and its slot freed. Nobody else
// notices.
//
// Beside the words of the game, the server tells every client on its back
// connection (protocol/extension_lines.h) which sides are in play with their
// players' names, when a side is out and when one has won; a win stops the
// game as Stop does. A client that joins after a game has begun gets the
// game's clock, the whole board and how the game stands, before any update.
//
// Spectators (a client that says "watch" before "connect") take places of
// their own beside the slots, up to a limit: no side, not counted, the whole
// board without fog, every update and line, and no orders.
//
// Seats (server/seats.h): a player that asked is given a token; when its
// connection drops while a game runs, its side is held (still, or played by
// the computer's brain on the loop) for the grace period, and a connection
// that shows the token before "connect" gets the side back.
// Several games on one server (server/game_host.h): the first game is a
// Server opened as above; each further one is made on the first's network
// loop, shares its listener, figures, bans and report writer, and is never
// opened itself. A connection that asks for another game moves there.

#include "common/report_limiter.h"
#include "game/board.h"
#include "game/game_end.h"
#include "game/random.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"
#include "server/ban_list.h"
#include "server/game_options.h"
#include "server/metrics.h"
#include "server/metrics_endpoint.h"
#include "server/replay_recorder.h"
#include "server/server_config.h"
#include "server/seats.h"
#include "server/server_view.h"
#include "server/slot.h"
#include "server/update_timing.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch {

inline constexpr std::int32_t server_port = protocol::game_port;

// The platform's millisecond clock, kept as an unsigned 32-bit count that
// wraps like the counter it stands for.
std::uint32_t steady_clock_ms();

struct Server_settings {
    std::int32_t port = server_port;  // 0: the system chooses
    // Off in tests that drive update_pass with a fake clock themselves.
    bool run_update_loop = true;
    std::function<std::uint32_t()> clock = steady_clock_ms;
    // The game runs this many times as fast as the clock: ticks come that
    // much more often, each advancing the game by a whole tick.
    int speed = 1;
    // A message to a client that is not written whole within this after it
    // was queued (a client that stopped reading, or reads too slowly) fails,
    // and the client is dropped; Exit and "disconnect" wait this long at most
    // for a client's "shut-down" to go out. Connecting back to a client is
    // limited to it too, so that no client can hold its handler (and the
    // exit that waits for it) for the minutes the system would retry.
    int write_timeout_ms = 5000;
    // A client with more than this not yet written to it (the message being
    // written and two whole boards behind it) is dropped.
    std::size_t queue_limit_bytes = 3 * (protocol::board_records + 1) * protocol::record_size;
    // The system's send buffer of each back connection. Kept small, so that
    // what a client has not read waits in its queue, where the limit sees
    // it, and not in the system's buffers, which grow to megabytes on
    // loopback. The command connection of a client that asked for one
    // connection carries its boards, and gets the same cap.
    int back_send_buffer_bytes = 64 * 1024;
    // Nagle's algorithm is off for the connections the boards go on (back
    // connections, and command connections that carry them): with ticks
    // apart it made little difference, but an update written straight after
    // another waited for the last one's delayed acknowledgement, several
    // times longer (bench/server_tick.cpp), as after a catch-up or a slow tick.
    bool back_no_delay = true;
    // A connection that has not sent a whole "connect" this long after it
    // was accepted is closed and its slot freed; a newcomer that finds every
    // slot taken takes the slot of the one that has been silent longest, once
    // it has been silent for takeover_after_ms (so clients that join at the
    // same moment never push each other out).
    int connect_limit_ms = 10000;
    int takeover_after_ms = 1000;
    // After "disconnect" the handler waits this long before it closes the
    // connections, so that the client can read its "shut-down".
    int leave_pause_ms = 100;
    // A joined client may change its name by a new "connect" at most this
    // often; a "connect" that changes nothing, or comes sooner, is ignored.
    int rename_interval_ms = 1000;
    // What silence is measured on for the takeover; tests move it by hand.
    std::function<std::chrono::steady_clock::time_point()> silence_clock = std::chrono::steady_clock::now;
    // Commands a second that one connection may send on average
    // (server/command_rate.h); 0: no limit.
    int command_rate = 0;
    // Connections that only watch (server/spectators.cpp), at most this
    // many at once; 0: none.
    int spectator_limit = 16;
    // A newcomer that finds the six slots held is closed unless it asks to
    // watch within this (our client asks at once; a player says "connect",
    // which closes it then).
    int watch_wait_ms = 1000;
    // A dropped player's side waits this long for it to come back with its
    // seat token; 0: seats are not held.
    int seat_grace_seconds = 120;
    // Meanwhile the side stands still (-1), or the computer plays it at
    // this level (bot/levels.h) and keeps it after the wait.
    int held_side_level = -1;
    // Where the figures are counted (the program's registry, which outlives
    // the server) and the bans kept; none: the server's own.
    Metrics* metrics = nullptr;
    Ban_list* bans = nullptr;
    // The metrics endpoint, served on the network loop; none: off.
    std::optional<Listen_address> metrics_address{};
    // Whether an error box may wait (for an operator to close it): then the
    // server's reports are shown by a thread of their own. Off where a box
    // is a queued line, which any thread may show at once.
    bool boxes_wait = true;
    // Replay files (server/replay_recorder.h); off unless a directory is given.
    Replay_settings replay{};
};

// The settings an operator's configuration gives (port, speed, rate, the
// metrics endpoint); the figures and the bans are the server's own unless
// given.
Server_settings settings_from(const Server_config& config, Metrics* metrics = nullptr, Ban_list* bans = nullptr);

// A player as the console lists it.
struct Player_entry {
    int side = 0;
    std::string name;
    std::string peer;  // "192.0.2.7:50312"
    bool joined = false;  // its "connect" has come
};

class Client_handler;
class Computer_seat;
class Game_host;
struct Carried_connection;

class Server {
public:
    // Each board draws from a clock-seeded source of its own.
    explicit Server(Server_settings settings = {});
    // Every board draws from the given source, which tests force.
    explicit Server(Random_source& random, Server_settings settings = {});
    // A further game of host, on the network loop of first (which is open,
    // and outlives it): it ticks from now on, and close ends its clients.
    Server(Game_host& host, Server& first, int game_number, Server_settings settings);
    // Stops and joins every thread of the server (close).
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the listener (so port() is known on return) and starts the
    // network loop with, when the settings say so, its tick timer. A listener
    // that cannot be opened (the port is in use) is shown in the error box
    // and nothing starts: false, and the program ends.
    bool open(Server_view& view);
    // Closes the listener and every connection, ends the loop and waits for
    // the server's threads. Harmless when called again.
    void close();

    // The listener's port; 0 when there is no listener.
    std::int32_t port() const;

    // Builds a new board from the options (on the network loop, which runs
    // the rules; the caller waits), places the bases of every slot in
    // use and queues "new-board" and the whole board for every connected
    // client; then the game runs. When a base cannot be
    // placed the error box shows why and nothing changes: the previous board
    // stays, nothing is sent and the game stays stopped (false).
    bool start_game(const Game_options& options);
    void stop_game();
    // Stops the game and queues "shut-down" for every connected client, as
    // its last message; then waits until each has gone out, or the client
    // was dropped, for the write limit at most.
    void exit_game();
    bool running() const { return game_running; }
    // The operator's pause of a running game (server/game_pause.cpp): no
    // tick, the game's clock stands, every client is told; key and mouse
    // commands meanwhile are refused and counted, never kept for later.
    // False when there is nothing to pause or resume. Stop and Start end a
    // pause.
    bool pause_game();
    bool resume_game();
    bool paused() const { return game_paused; }
    // Spectators whose "connect" has come.
    int spectator_count();
    int player_count() const { return players; }

    // Moderation, from the operator's thread; none waits for the network.
    // The clients in the slots now.
    std::vector<Player_entry> player_list();
    // Ends the client of side; false when there is none.
    bool kick(int side);
    // Ends every client from address (after a ban); how many there were.
    int kick_address(const std::string& address);
    // Tells every client a line of text ("say"); false when nothing of it
    // can go on the wire.
    bool say(const std::string& text);
    Metrics& figures() { return metrics; }
    Ban_list& ban_list() { return bans; }
    // Which game of its host this is; 1 when it has none.
    int game_number() const { return number_in_host; }
    // The metrics endpoint's port; 0 when it is off.
    int metrics_port() const { return metrics_endpoint ? metrics_endpoint->port() : 0; }

    // One pass of the update loop at clock reading now_ms: ticks when one is
    // due and a game runs. Returns how many milliseconds to sleep before the
    // next pass. The tick timer calls it; so may tests, with it off.
    std::uint32_t update_pass(std::uint32_t now_ms);

    // Tests and benchmarks: body(board, slots) runs under the game lock.
    template <class Body>
    auto inspect(Body body)
    {
        std::lock_guard guard(game_lock);
        return body(*board, static_cast<const std::array<Slot, slot_count>&>(slot_table));
    }

private:
    friend class Client_handler;
    friend class Game_host;

    // On the loop.
    void network_loop();
    void report_writer();
    void open_listener();
    void accept_loop();
    void accepted(asio::ip::tcp::socket command);
    // A slot for a newcomer from peer, or a spectator's place in which it
    // may yet ask to watch; -1 when there is none.
    int place_newcomer(const std::string& address, const std::string& peer);
    // The loop: a connection that asked for this game (server/game_moves.cpp),
    // or one the first game had no place for. False when this game has none
    // either: an overflow is left to the caller, any other is closed.
    bool take_connection(Carried_connection& carried);
    // The loop that runs this game's rules: its own, or the first game's.
    bool on_loop_thread() const;
    bool loop_runs() const;
    void retry_accept();
    void tick_loop();
    void shut_everything();
    // Under the game lock: the lowest free slot, given out; -1 when none is.
    int give_out_slot();
    // Spectators (server/spectators.cpp). A client's place is its slot, or
    // slot_count and up for a spectator's; a connection that finds the six
    // slots held waits in a spectator's place until it asks to watch.
    Slot& place(int number) { return number < slot_count ? slot_table[number] : watcher_table[number - slot_count]; }
    static bool watching(int number) { return number >= slot_count; }
    // The side an answer to "connect" names: a spectator has none.
    static int answered_side(int number) { return watching(number) ? protocol::watcher_side : number; }
    // Under the game lock: a free spectator's place, given out; -1 when none is.
    int give_out_watcher_place();
    // The loop: moves a client that asked to watch from its slot to a
    // spectator's place; its new number, or -1 at the limit.
    int become_watcher(int slot);
    std::shared_ptr<Client_handler>& handler_of(int number)
    {
        return number < slot_count ? handlers[number] : watcher_handlers[number - slot_count];
    }
    // The loop: ends the handler that has been silent longest, once past
    // the takeover time; false when there is none.
    bool end_silent_handler();
    // The loop, from a client handler: it completed "connect".
    void note_connect_said(int slot);
    void handler_ended(int slot, const Client_handler* handler);

    // Seats (server/seat_keeping.cpp). The loop, from a handler that ends:
    // its side held when it may be (may_hold: it neither left nor was sent
    // away), else its slot freed; the back connection, for the caller to
    // close.
    std::shared_ptr<Back_connection> release_or_hold(int slot, bool may_hold);
    // The loop: a connection that shows a token moves to the held seat it
    // names; its number then, or the same one for any other token.
    int claim_seat(int number, const std::string& token);
    // The loop: the client at the slot asked for a seat.
    void seat_wanted(int number);
    // Under the game lock, from record_joined: what a seat's client learns
    // once "connect" completes (its new token, the sides held); true when
    // it came back to a held seat, which the others learn of as a return.
    bool seat_joined(int number);
    // Under the game lock: every held seat freed (the game ended); true
    // when there was one, and the player count changed.
    bool free_held_seats();
    // The loop: a held seat given up by the operator.
    bool free_held_seat(int side);
    // After a tick's update: what each computer seat sees (under the game
    // lock); then, without it, what each thinks of it, and the presses
    // acted on the board under the lock again, while the seat is still held.
    struct Computer_step {
        std::shared_ptr<Computer_seat> seat;
        std::string update;
    };
    std::vector<Computer_step> computer_seats_see();
    void computer_seats_play(std::vector<Computer_step> steps);
    void seat_wait_over();
    void arm_seat_timer();
    // Under the game lock: one line for every player that asked for a seat.
    void queue_line_for_seats(const std::string& line, int except = -1);

    void tick(double seconds);
    // Under the game lock: the new board; the failure's report, or "".
    std::string build_game(const Game_options& options);
    // Runs work on the loop's thread and returns once it has run (at once
    // when the loop does not run).
    void on_the_loop(const std::function<void()>& work);
    // Under the game lock: every slot and spectator's place.
    template <class Body>
    void for_every_place(Body body)
    {
        for (Slot& slot : slot_table)
            body(slot);
        for (Slot& slot : watcher_table)
            body(slot);
    }
    // Under the game lock: the message for every slot with a back connection.
    void queue_for_all(const Back_connection::Message& message);
    // Under the game lock: one extension line for a client, or for all.
    void queue_line(Slot& slot, std::string line);
    void queue_line_for_all(std::string line);
    // Under the game lock (server/slot_boards.cpp): the board as each
    // client may see it, encoded for that client alone from its view; a
    // whole board for one slot or all, and after a tick every slot's update.
    void queue_board(Slot& slot);
    void queue_boards_for_all();
    void queue_updates_for_all();
    // Under the game lock: what a client that joins a begun game is missing.
    void catch_up(Slot& slot);
    // Never under the game lock.
    void show_end(const End_events& events, const std::string& winner_name);
    std::chrono::milliseconds write_limit() const { return std::chrono::milliseconds(settings.write_timeout_ms); }
    // Any thread: shown by the report writer, or at once where boxes never
    // wait; peers' faults go through peer_reports first.
    void report(std::string text);

    // For the client handlers, on the loop.
    template <class Command>
    void player_command(Command command)
    {
        std::lock_guard guard(game_lock);
        if (game_paused) {
            Metrics::add(metrics.commands_refused);
            return;
        }
        command(*board);
    }
    // Both return the back connection the slot held before, for the caller
    // to close; none when it stays.
    std::shared_ptr<Back_connection> record_connect(int slot, std::shared_ptr<Back_connection> back_connection,
                                                    std::string name, Board_form form);
    // "connect" of a client that asked for one connection: the answer and,
    // from then on, its boards are queued on its command connection (here).
    std::shared_ptr<Back_connection> record_connect_here(int slot, std::shared_ptr<Back_connection> here,
                                                         std::string name, Board_form form);
    // What both kinds of "connect" record, under the game lock.
    void record_joined(int slot, std::string name, Board_form form);
    // "disconnect": queues "shut-down" and takes the back connection out of
    // the slot, so that nothing follows it there; the caller waits for it to
    // go out and closes it.
    std::shared_ptr<Back_connection> leave_with_shut_down(int slot);
    // Frees the slot; the back connection it held, for the caller to close.
    std::shared_ptr<Back_connection> release_slot(int slot);
    // The same under the game lock.
    std::shared_ptr<Back_connection> free_place(int slot);
    // Shows the count as it is now, once per change; never under the game lock.
    void show_player_count();

    Random_source* forced_random = nullptr;
    // A further game of a host: the first game, whose loop this one uses.
    Game_host* host = nullptr;
    Server* first_game = nullptr;
    int number_in_host = 1;
    Server_settings settings;
    Metrics own_metrics;
    Metrics& metrics;
    Ban_list own_bans;
    Ban_list& bans;

    asio::io_context own_loop;
    asio::io_context& loop;
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer accept_retry;
    std::chrono::milliseconds accept_retry_after;
    asio::steady_timer tick_timer;
    // Under the game lock: the seats, and the brain playing each side the
    // computer holds; the loop's: when the first hold runs out.
    Seat_table seats;
    std::array<std::shared_ptr<Computer_seat>, slot_count> computer_seats;
    asio::steady_timer seat_timer{loop};
    // The loop's own: the handler serving each slot in use, and each
    // spectator's place.
    std::array<std::shared_ptr<Client_handler>, slot_count> handlers;
    std::vector<std::shared_ptr<Client_handler>> watcher_handlers;

    std::mutex game_lock;
    std::unique_ptr<Board> board;
    // Under the game lock: the board's records as the last message took them.
    std::unique_ptr<Board_records> board_records = std::make_unique<Board_records>();
    std::array<Slot, slot_count> slot_table;
    std::vector<Slot> watcher_table;  // sized once, at the limit
    std::atomic<int> players{0};  // written under the game lock
    std::atomic<bool> game_running{false};
    std::atomic<bool> game_paused{false};  // written under the game lock
    // Under the game lock: the game since the last Start.
    Game_end game_end;
    bool game_begun = false;
    double game_seconds = 0;

    Server_view* view = nullptr;
    std::mutex display_lock;
    int shown_players = 0;
    int counted_in_metrics = 0;  // this game's part of the players figure

    Update_timing timing;
    std::int32_t listening_port = 0;
    std::atomic<bool> closing{false};
    bool closed = false;

    // What the report writer shows, in order; bounded, so that a flood of
    // reports costs memory no more than a line a second costs the screen.
    std::mutex reports_lock;
    std::condition_variable reports_changed;
    std::deque<std::string> reports;
    long reports_left_out = 0;
    bool reports_end = false;
    // What peers cause (a failed client, a failed accept) passes here first.
    Report_limiter peer_reports;

    std::optional<Metrics_endpoint> metrics_endpoint;

    std::thread network_thread;
    std::thread report_thread;
    // Last, so that it goes first: its writer may still report.
    std::unique_ptr<Replay_recorder> recorder;
};

}  // namespace hexmarch
