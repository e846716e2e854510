#pragma once
// What the client knows of the game, for the status line under the board:
// the link's state, the player's side, the sides in play, the game clock,
// who is out and who has won; and the texts the status line shows.
//
// Threads. Game_status is written by the server-link thread (the reply to
// "connect" and what the boards' connection says) and read by the window
// thread; each call takes its own lock.
// The rest are pure functions; count_side takes the board's cells_lock.

#include "game/geometry.h"
#include "protocol/game_list.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hexmarch {

class Board;

using Status_clock = std::chrono::steady_clock;

// With no update for this long the game is taken as stopped (a server that
// sends no "game-stopped" halts the clock silently; ticks are 0.4 s apart).
inline constexpr auto stall_limit = std::chrono::seconds(2);
inline constexpr auto tick_length = std::chrono::milliseconds(400);
// No game has run longer than this when a newcomer is told its clock.
inline constexpr auto longest_told_clock = std::chrono::hours(24);

enum class Link_state {
    connecting,  // no reply to "connect" yet
    joined,      // the server gave us a side
    full,        // the server closed the connection without a reply
    garbled,     // the reply to "connect" was no side 0..5
    silent,      // no reply to "connect" within answer_limit: given up
    refused,     // the server refused the game asked for (refusal says why)
    ended,       // the server said "shut-down"
    lost,        // the back connection failed
};

struct Status_facts {
    Link_state link = Link_state::connecting;
    protocol::Refusal refusal = protocol::Refusal::bad_request;
    std::int32_t own_side = -1;
    bool watching = false;    // joined to watch, with no side
    bool board_seen = false;  // a whole board or an update since joining
    bool stopped = false;     // the server said so
    bool paused = false;      // the operator paused the game
    Status_clock::time_point last_update{};
    Status_clock::duration game_time{};  // at last_update
    Status_clock::duration told_time{};  // "game-clock" for the next board
    bool players_known = false;          // the server names the sides in play
    std::array<bool, sides> in_play{};
    std::array<std::string, sides> names{};
    std::array<bool, sides> out{};
    // Left since this window joined: the name it had, kept for the side list.
    std::array<bool, sides> left{};
    std::array<std::string, sides> left_names{};
    std::int32_t winner = -1;
    bool time_up = false;  // the time limit ended the game: the winner holds the most cells
    std::string said;  // the host's last message ("say"), until the next
    // Sides whose player dropped, held for its return; by the computer.
    std::array<bool, sides> held{};
    std::array<bool, sides> held_by_computer{};
    // Coming back to our seat after a lost connection (client/seat_return.h):
    // the seconds to the next try, 0 while one is under way; -1: not.
    int returning_in = -1;
    // Back in a seat, the server tells the game's clock again, for the
    // whole board that follows.
    bool clock_told_again = false;
};

class Game_status {
public:
    // The reply to "connect", or none.
    void joined(std::int32_t side);
    // The server let us watch: joined, with no side.
    void watching();
    void server_full();
    void reply_not_understood();
    void refused(protocol::Refusal refusal);
    void no_answer();
    // From the server-link thread.
    void board_arrived(Status_clock::time_point now);
    void update_arrived(Status_clock::time_point now);
    void shut_down();
    void connection_lost();
    // Coming back to our seat: the next try in seconds, 0 while trying.
    void returning(int seconds);
    // The side's player dropped and the side waits for it, standing still
    // or played by the computer; it is back.
    void side_held(std::int32_t side, bool by_computer);
    void side_back(std::int32_t side);
    // The name is stored as shown: told apart from the same name on another
    // side in play ("Ann (2)"); the server keeps the names as announced.
    void player(std::int32_t side, const std::string& name);
    void side_free(std::int32_t side);
    void side_out(std::int32_t side);
    void game_over(std::int32_t winner);
    void game_stopped();
    // The clock stands from the pause; after the resume it runs on from
    // where it stood, as if the pause had not been.
    void game_paused();
    void game_resumed(Status_clock::time_point now);
    // The game's time for the next board, as a newcomer is told it; ignored
    // once a board has come (the client counts the time itself from there)
    // and when it is past longest_told_clock, a time no game has reached.
    void game_clock(std::int32_t seconds);
    void time_up();
    // A message of the host's, shown until the next.
    void host_said(std::string text);
    // One of the extension lines (protocol/extension_lines.h) as the back
    // reader splits it: the calls above; a field that is no plain decimal
    // where a number belongs leaves the line without effect.
    void extension_line(std::string_view word, const std::vector<std::string>& fields);

    Status_facts facts() const;

private:
    mutable std::mutex lock;
    Status_facts known;
};

// One side's share of the board: its cells (held as the end of a game
// counts them), the land cells of the board and its troops.
struct Side_count {
    int cells = 0;
    int land = 0;
    double troops = 0;
};
Side_count count_side(const Board& board, std::int32_t side);

// The status line's parts; an empty text is not shown.
struct Status_texts {
    std::string side;     // "You are Red", "Watching"
    std::string server;   // "Server: HOST"
    std::string players;  // "Players: 3"
    std::string names;    // "Red: Ann", one side a line, for a tip
    std::string state;    // "Running 1:05", "Red wins", "Reconnecting in 4 s ...", ...
    std::string cells;    // "Cells: 40 (12% of the land)"
    std::string troops;   // "Troops: 1234"
    std::string said;     // "Host: Welcome"
};

Status_texts status_texts(const Status_facts& facts, const Side_count& count, const std::string& host,
                          Status_clock::time_point now);

// Between games: what the window is doing (starting its own game against
// the computer) or how to begin one.
Status_texts idle_status_texts(bool starting_own_game);

// Whose server the window is on: a host's elsewhere, or one this window
// started and can start a new game on.
enum class Game_host { elsewhere, this_window };

// The game over's text over the board, "" while there is no winner. It
// promises a next game only while the server is there to give one.
std::string game_over_text(const Status_facts& facts, Game_host host = Game_host::elsewhere);

// The board is shown whole: the game is over, or the player is out.
bool board_revealed(const Status_facts& facts);

// "1:05", "1:02:03": whole seconds.
std::string clock_text(Status_clock::duration time);

}  // namespace hexmarch
