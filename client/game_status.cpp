/*
 * Keeps what the client has learned of the game in one Status_facts behind a mutex, and turns
 * copies of it into the texts the window shows. Calls from the link, many by way of
 * extension_line, change the facts; facts() hands out a copy, from which the free functions work
 * without the lock. The game clock is counted here from the gaps between updates: a told time
 * waits in told_time until a board, or a newcomer's first update, makes it the game's time. A new
 * board clears the last game's result, while names, seats and the link stay.
 */
#include "client/game_status.h"

#include "client/game_choice.h"

#include "game/board.h"
#include "game/game_end.h"
#include "game/side_names.h"
#include "protocol/extension_lines.h"
#include "protocol/player_name.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace hexmarch {
namespace {

// Guards the indexing of the per-side arrays. The -1 that stands for no side or no winner fails it
// too.
bool valid_side(std::int32_t side)
{
    return side >= 0 && side < sides;
}

// A plain decimal, as the extension lines write their numbers.
bool plain_number(const std::string& field, std::int32_t& value)
{
    // The first character is tested because from_chars would accept a minus sign. Text after the
    // digits ("12x") and a number too large for 32 bits fail below; value may have been written
    // even when the result is false.
    if (field.empty() || field[0] < '0' || field[0] > '9')
        return false;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    return error == std::errc() && stop == end;
}

// The name as this client shows it: two players who announced one name are
// told apart by a number after it ("Ann", "Ann (2)"), the first taken. The
// number cannot clash, since no usable name has a blank in it.
std::string told_apart(const std::string& name, std::int32_t side, const Status_facts& facts)
{
    // Skips the side itself, so a player announced again does not clash with its own old name, and
    // sides not in play, whose names are free again.
    auto taken = [&](const std::string& shown) {
        for (int other = 0; other < sides; ++other)
            if (other != side && facts.in_play[other] && facts.names[other] == shown)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    // Ends after a few rounds, as at most sides - 1 names can be taken. With "Ann" and "Ann (2)"
    // in play, a third Ann becomes "Ann (3)".
    for (int number = 2;; ++number) {
        std::string numbered = name + " (" + std::to_string(number) + ")";
        if (!taken(numbered))
            return numbered;
    }
}

}  // namespace

void Game_status::joined(std::int32_t side)
{
    std::lock_guard guard(lock);
    known.link = Link_state::joined;
    // Stored unchecked: readers test own_side with valid_side before they index with it.
    known.own_side = side;
    known.returning_in = -1;
    // Back in our seat: nobody holds it for us any more.
    if (valid_side(side)) {
        known.held[side] = false;
        known.held_by_computer[side] = false;
    }
}

void Game_status::watching()
{
    std::lock_guard guard(lock);
    known.link = Link_state::joined;
    known.watching = true;
}

void Game_status::server_full()
{
    std::lock_guard guard(lock);
    known.link = Link_state::full;
}

void Game_status::reply_not_understood()
{
    std::lock_guard guard(lock);
    known.link = Link_state::garbled;
}

void Game_status::refused(protocol::Refusal refusal)
{
    std::lock_guard guard(lock);
    known.link = Link_state::refused;
    known.refusal = refusal;
}

void Game_status::no_answer()
{
    std::lock_guard guard(lock);
    known.link = Link_state::silent;
}

// A whole board starts a game afresh: result, stop and pause are cleared. Who plays and which
// sides are held is left alone, since that comes in lines of its own.
void Game_status::board_arrived(Status_clock::time_point now)
{
    std::lock_guard guard(lock);
    known.board_seen = true;
    known.stopped = false;
    known.paused = false;
    known.last_update = now;
    // Uses up the told time. After "game-clock 65" the board starts at 1:05; a next board with no
    // such line before it starts at 0:00.
    known.game_time = known.told_time;
    known.told_time = {};
    known.clock_told_again = false;
    known.out.fill(false);
    known.winner = -1;
    known.time_up = false;
}

void Game_status::update_arrived(Status_clock::time_point now)
{
    std::lock_guard guard(lock);
    if (!known.board_seen) {
        // A late joiner's first update: the clock runs from here.
        known.board_seen = true;
        known.game_time = known.told_time;
        known.told_time = {};
    } else {
        // A gap of 0.5 s adds 0.5 s, but one of 10 s adds only 0.4 s. The limit itself counts as
        // silence, just as state_text shows "Stopped" from that same moment.
        const auto gap = now - known.last_update;
        // After a silence the tick that ends it counts as one tick.
        known.game_time += gap < stall_limit ? gap : Status_clock::duration(tick_length);
    }
    known.last_update = now;
    // An update shows that the game runs again. It leaves paused alone, which a resume, a stop or
    // a new board clears.
    known.stopped = false;
}

void Game_status::shut_down()
{
    std::lock_guard guard(lock);
    known.link = Link_state::ended;
}

void Game_status::connection_lost()
{
    std::lock_guard guard(lock);
    // After a shut-down the connection's end is expected, so the player goes on reading that the
    // server ended the game.
    if (known.link != Link_state::ended)
        known.link = Link_state::lost;
    known.returning_in = -1;
}

// Negative seconds become 0, a try under way, because -1 means that no return is going on. Setting
// clock_told_again lets game_clock accept a time although a board has been seen; the next board
// closes that door again.
void Game_status::returning(int seconds)
{
    std::lock_guard guard(lock);
    known.link = Link_state::lost;
    known.returning_in = std::max(seconds, 0);
    known.clock_told_again = true;
}

void Game_status::side_held(std::int32_t side, bool by_computer)
{
    if (!valid_side(side))
        return;
    std::lock_guard guard(lock);
    known.held[side] = true;
    known.held_by_computer[side] = by_computer;
}

void Game_status::side_back(std::int32_t side)
{
    if (!valid_side(side))
        return;
    std::lock_guard guard(lock);
    known.held[side] = false;
    known.held_by_computer[side] = false;
}

void Game_status::player(std::int32_t side, const std::string& name)
{
    if (!valid_side(side))
        return;
    // Held across told_apart as well, which reads the other sides' names from known.
    std::lock_guard guard(lock);
    known.players_known = true;
    known.names[side] = told_apart(name, side, known);
    known.in_play[side] = true;
    known.left[side] = false;
    known.left_names[side].clear();
}

void Game_status::side_free(std::int32_t side)
{
    if (!valid_side(side))
        return;
    std::lock_guard guard(lock);
    // Only a side in play can leave. Without the test a second "side-free" for it would overwrite
    // the kept name with the one already cleared.
    if (known.in_play[side]) {
        known.left[side] = true;
        known.left_names[side] = known.names[side];
    }
    known.in_play[side] = false;
    known.names[side].clear();
    known.held[side] = false;
    known.held_by_computer[side] = false;
}

void Game_status::side_out(std::int32_t side)
{
    if (!valid_side(side))
        return;
    std::lock_guard guard(lock);
    known.out[side] = true;
}

void Game_status::game_over(std::int32_t winner)
{
    if (!valid_side(winner))
        return;
    std::lock_guard guard(lock);
    known.winner = winner;
    // Also halts the clock. Should an update still come and clear this, state_text goes on showing
    // the winner, which it tests first.
    known.stopped = true;
}

void Game_status::game_stopped()
{
    std::lock_guard guard(lock);
    known.stopped = true;
    // A stop ends the pause too; otherwise the next update, which clears only stopped, would bring
    // "Paused" back.
    known.paused = false;
}

void Game_status::game_paused()
{
    std::lock_guard guard(lock);
    known.paused = true;
}

void Game_status::game_resumed(Status_clock::time_point now)
{
    std::lock_guard guard(lock);
    // A resume without a pause has to do nothing: moving last_update would take the time since the
    // last update off the clock.
    if (!known.paused)
        return;
    known.paused = false;
    // The next update's gap counts from here, not from before the pause.
    known.last_update = now;
}

// Only puts the time aside in told_time; the shown clock does not change until the next board or a
// newcomer's first update. Exactly 24 hours is still accepted.
void Game_status::game_clock(std::int32_t seconds)
{
    if (seconds < 0 || std::chrono::seconds(seconds) > longest_told_clock)
        return;
    std::lock_guard guard(lock);
    // Once a board has come, the game's time is what this client counted,
    // unless it comes back to its seat.
    if (known.board_seen && !known.clock_told_again)
        return;
    known.told_time = std::chrono::seconds(seconds);
}

void Game_status::time_up()
{
    std::lock_guard guard(lock);
    known.time_up = true;
}

void Game_status::host_said(std::string text)
{
    std::lock_guard guard(lock);
    known.said = std::move(text);
}

// Takes no lock itself: the calls it makes do, and a std::mutex must not be locked twice by one
// thread. Words without a number are dealt with first, since the rest need a number in their first
// field. An unknown word, or a player or held line without exactly two fields, changes nothing.
void Game_status::extension_line(std::string_view word, const std::vector<std::string>& fields)
{
    using namespace protocol;
    if (word == game_stopped_word) {
        game_stopped();
        return;
    }
    if (word == game_paused_word) {
        game_paused();
        return;
    }
    if (word == game_resumed_word) {
        game_resumed(Status_clock::now());
        return;
    }
    if (word == time_up_word) {
        time_up();
        return;
    }
    if (word == say_word) {
        host_said(said_text(fields));
        return;
    }
    std::int32_t number = 0;
    if (fields.empty() || !plain_number(fields[0], number))
        return;
    if (word == player_word && fields.size() == 2)
        player(number, shown_name(fields[1], number));
    else if (word == side_free_word)
        side_free(number);
    else if (word == side_out_word)
        side_out(number);
    else if (word == game_over_word)
        game_over(number);
    else if (word == game_clock_word)
        game_clock(number);
    else if (word == side_back_word)
        side_back(number);
    else if (word == side_held_word && fields.size() == 2) {
        // Any number but held_by_computer means that the side stands still; a holder that is no
        // number drops the line.
        std::int32_t holder = 0;
        if (plain_number(fields[1], holder))
            side_held(number, holder == held_by_computer);
    }
}

// A copy made under the lock, so the caller sees facts that belong together and can use them while
// the link thread writes on.
Status_facts Game_status::facts() const
{
    std::lock_guard guard(lock);
    return known;
}

Side_count count_side(const Board& board, std::int32_t side)
{
    Side_count count;
    std::lock_guard guard(board.cells_lock);
    for (const Cell& cell : board.cells) {
        // Land is counted for the whole board, whoever owns it; the side's own cells are decided
        // by holds, which is not given the height.
        if (cell.height >= 0)
            ++count.land;
        if (holds(side, cell.owner, cell.troops, cell.is_base)) {
            ++count.cells;
            count.troops += cell.troops;
        }
    }
    return count;
}

std::string clock_text(Status_clock::duration time)
{
    // Part seconds are cut off, not rounded: 59.9 s reads "0:59". For 3723 s this gives 1 hour, 62
    // % 60 = 2 minutes and 3 seconds, "1:02:03".
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    const auto hours = total / 3600;
    const auto minutes = total / 60 % 60;
    const auto seconds = total % 60;
    auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (hours > 0)
        return std::to_string(hours) + ":" + two(minutes) + ":" + two(seconds);
    return std::to_string(minutes) + ":" + two(seconds);
}

namespace {

// The order of the tests is the order of importance: a link that is not joined hides all else,
// then come the winner, the wait for a board, the pause, the stop and last the running clock.
std::string state_text(const Status_facts& facts, Status_clock::time_point now)
{
    switch (facts.link) {
    case Link_state::connecting:
        return "Connecting ...";
    case Link_state::full:
        return "The server is full";
    case Link_state::garbled:
        return "The server's reply was not understood";
    case Link_state::silent:
        return "The server did not answer";
    case Link_state::refused:
        return refusal_text(facts.refusal);
    case Link_state::ended:
        return "The server ended the game";
    case Link_state::lost:
        if (facts.returning_in > 0)
            return "Reconnecting in " + std::to_string(facts.returning_in) + " s ...";
        if (facts.returning_in == 0)
            return "Reconnecting ...";
        return "Connection lost";
    case Link_state::joined:
        break;
    }
    if (valid_side(facts.winner))
        return std::string(side_names[facts.winner]) + (facts.time_up ? " wins on cells at the time limit" : " wins");
    if (!facts.board_seen)
        return "Waiting for the host to press Start";
    // Out, the player still follows the game and its clock.
    const std::string out = valid_side(facts.own_side) && facts.out[facts.own_side] ? "You are out, " : "";
    // Tested before the silence below, because a pause without updates would read "Stopped" after
    // two seconds.
    if (facts.paused && !facts.stopped)
        return out + "Paused at " + clock_text(facts.game_time);
    // Silence is judged against now, but the time shown is that of the last update, so the clock
    // stands still between updates.
    if (facts.stopped || now - facts.last_update >= stall_limit)
        return out + "Stopped at " + clock_text(facts.game_time);
    return out + "Running " + clock_text(facts.game_time);
}

}  // namespace

Status_texts status_texts(const Status_facts& facts, const Side_count& count, const std::string& host,
                          Status_clock::time_point now)
{
    Status_texts texts;
    const bool has_side = valid_side(facts.own_side);
    if (has_side)
        texts.side = "You are " + std::string(side_names[facts.own_side]);
    else if (facts.watching)
        texts.side = "Watching";
    texts.server = "Server: " + host;
    if (facts.players_known) {
        int players = 0;
        for (int side = 0; side < sides; ++side) {
            if (!facts.in_play[side])
                continue;
            ++players;
            if (!texts.names.empty())
                texts.names += "\n";
            texts.names += std::string(side_names[side]) + ": " + facts.names[side];
            if (facts.held[side])
                texts.names += facts.held_by_computer[side] ? " (held by the computer)" : " (away)";
        }
        texts.players = "Players: " + std::to_string(players);
    }
    texts.state = state_text(facts, now);
    // Added only while joined, so that the note does not trail behind a text such as "Connection
    // lost".
    if (facts.link == Link_state::joined)
        for (int side = 0; side < sides; ++side)
            if (facts.held_by_computer[side] && facts.in_play[side])
                texts.state += ", " + std::string(side_names[side]) + " held by the computer";
    if (!facts.said.empty())
        texts.said = "Host: " + facts.said;
    if (has_side && facts.board_seen) {
        texts.cells = "Cells: " + std::to_string(count.cells);
        // Keeps the share from dividing by zero on a board without land. 40 cells of 333 give
        // 12.01, shown as 12%.
        if (count.land > 0) {
            const long share = std::lround(100.0 * count.cells / count.land);
            texts.cells += " (" + std::to_string(share) + "% of the land)";
        }
        // The cast drops the fraction: 12.9 troops read as 12.
        texts.troops = "Troops: " + std::to_string(static_cast<long>(count.troops));
    }
    return texts;
}

std::string game_over_text(const Status_facts& facts, Game_host host)
{
    if (!valid_side(facts.winner))
        return {};
    std::string text = "Game over: " + std::string(side_names[facts.winner]);
    if (!facts.names[facts.winner].empty())
        text += " (" + facts.names[facts.winner] + ")";
    text += facts.time_up ? " wins, holding the most cells when time ran out" : " wins";
    // The winner is a valid side by now, so a watcher's own_side of -1 cannot match it.
    if (facts.winner == facts.own_side)
        text += ", well done!";
    // Comes before the host test: even a game from this window gets no promise of a next one once
    // the link has gone.
    if (facts.link != Link_state::joined)
        return text + "\nThe server has gone: no next game here";
    if (host == Game_host::this_window)
        return text + "\nGame > New game plays again";
    return text + "\nThe next game begins when the host presses Start";
}

// board_arrived clears winner and out, so this turns false again with the next game's first board.
bool board_revealed(const Status_facts& facts)
{
    return facts.board_seen &&
           (valid_side(facts.winner) || (valid_side(facts.own_side) && facts.out[facts.own_side]));
}

Status_texts idle_status_texts(bool starting_own_game)
{
    Status_texts texts;
    texts.state = starting_own_game ? "Starting a game against the computer ..."
                                    : "Not in a game: Game > Play against the computer, or Join a game";
    return texts;
}

}  // namespace hexmarch
