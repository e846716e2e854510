/*
 * Plays a replay's records into a board and a game status at the replay's own game time, with
 * pause, speed and seeking. Opening parses the bytes and then runs a trial pass on a scratch
 * board, which settles how many records play and fills the score history. From then on each record
 * goes through play(), which feeds the reader and then tells the status and the window. advance()
 * and seek() both end in play_to(), which takes the records in file order from next.
 */
#include "client/replay_player.h"

#include "client/side_list.h"
#include "common/exception.h"
#include "game/side_names.h"
#include "protocol/player_name.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace hexmarch {

namespace {

Status_clock::time_point at(std::uint32_t time_ms)
{
    return Status_clock::time_point(std::chrono::milliseconds(time_ms));
}

std::string time_text(std::uint32_t time_ms)
{
    return clock_text(std::chrono::milliseconds(time_ms));
}

}  // namespace

std::string read_replay_file(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const auto refused = [&](const std::string& why) {
        Exception failure("Cannot read replay file");
        failure.detail = path.string() + ": " + why;
        failure.plain = "The replay " + path.filename().string() + " cannot be read: " + why + ".";
        return failure;
    };
    if (error)
        throw refused(error.message());
    if (size > longest_replay_file)
        throw refused("it is far larger than any game's replay");
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    // read() fails when fewer bytes come than were asked for, so a file that shrank after its size
    // was taken is refused, not returned with zeros at its end.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw refused("reading it failed");
    return bytes;
}

Replay_player::Replay_player(std::string file_bytes) : bytes(std::move(file_bytes))
{
    contents = protocol::read_replay(bytes);
    playable = contents.records.size();
    if (contents.damage_offset)
        damage_text = "damaged at byte " + std::to_string(*contents.damage_offset) + ": " + contents.damage;
    // Updates build on a board that must already be there, so a file that opens with anything else
    // plays nothing: with playable 0 the length is 0 and at_end() is true.
    if (playable > 0 && contents.records.front().kind != protocol::Replay_kind::whole_board) {
        playable = 0;
        damage_text = "damaged at byte " + std::to_string(contents.records.front().offset) +
                      ": it does not start with a whole board";
    }
    check_and_score();
    restart();
    if (playable > 0) {
        play(contents.records.front(), true);
        next = 1;
    }
}

// Uses a reader and board of its own, so the shown board stays untouched. The first record that
// fails, at index n, sets playable to n: if record 5 is bad, records 0 to 4 play. Its text
// replaces any damage noted earlier, because playing stops here.
void Replay_player::check_and_score()
{
    Board scratch;
    Back_reader checker(scratch);
    if (contents.header.compact)
        checker.use_compact();
    Game_status scratch_status;
    scratch_status.watching();
    for (std::size_t n = 0; n < playable; ++n) {
        const auto& record = contents.records[n];
        std::string_view rest = record.bytes;
        bool whole = false;
        try {
            while (!rest.empty()) {
                const auto step = checker.take(rest);
                rest.remove_prefix(step.consumed);
                whole = step.whole;
                if (whole)
                    break;
            }
        } catch (const Exception&) {
            whole = false;
        }
        const auto kind = checker.message().kind;
        const bool expected = (record.kind == protocol::Replay_kind::whole_board &&
                               kind == protocol::Board_message::Kind::new_board) ||
                              (record.kind == protocol::Replay_kind::update &&
                               kind == protocol::Board_message::Kind::update) ||
                              (record.kind == protocol::Replay_kind::line &&
                               kind == protocol::Board_message::Kind::extension);
        // The message must have ended, used up the record's bytes and be of the record's kind;
        // bytes left over after a whole message are damage too.
        if (!whole || !rest.empty() || !expected) {
            playable = n;
            damage_text = "damaged at byte " + std::to_string(record.offset) + ": a record holds no message of its kind";
            // A reader that failed mid-message is beyond use; nothing after counts.
            break;
        }
        if (record.kind == protocol::Replay_kind::line)
            scratch_status.extension_line(checker.message().extension, checker.message().fields);
        else if (n == 0)
            scratch_status.board_arrived(at(record.time_ms));
        else
            scratch_status.update_arrived(at(record.time_ms));
        Status_facts facts = scratch_status.facts();
        facts.game_time = std::chrono::milliseconds(record.time_ms);
        score.note(facts, side_figures(scratch));
        last_facts = facts;
    }
}

std::uint32_t Replay_player::length_ms() const
{
    return playable == 0 ? 0 : contents.records[playable - 1].time_ms;
}

void Replay_player::set_speed(int speed) { pace = std::clamp(speed, slowest_replay_speed, fastest_replay_speed); }

// Renews the reader and the status but leaves the speed, the pause and the score history alone.
// The board's old cells stay until the caller plays a whole board.
void Replay_player::restart()
{
    reader = std::make_unique<Back_reader>(*shown);
    if (contents.header.compact)
        reader->use_compact();
    status = std::make_unique<Game_status>();
    status->watching();
    for (const auto& entry : contents.header.players)
        status->player(entry.side, protocol::shown_name(entry.name, entry.side));
    next = 0;
    position = 0;
    carried_ms = 0;
}

// fresh_board is true for the board that opens the replay or a seek, and starts the status from
// that moment. A whole board met while playing on comes with false: the status stays as it is,
// though on_whole_board still runs.
void Replay_player::play(const protocol::Replay_record& record, bool fresh_board)
{
    std::string_view rest = record.bytes;
    // Checked on opening: each record is one whole message of its kind.
    while (!rest.empty()) {
        const auto step = reader->take(rest);
        rest.remove_prefix(step.consumed);
        if (step.whole)
            break;
    }
    switch (record.kind) {
    case protocol::Replay_kind::whole_board:
        // Later whole boards only repeat what the updates built, unless
        // the server had to drop some; the game's state stands.
        if (fresh_board) {
            status->game_clock(static_cast<std::int32_t>(record.time_ms / 1000));
            status->board_arrived(at(record.time_ms));
        }
        if (on_whole_board)
            on_whole_board();
        break;
    case protocol::Replay_kind::update:
        status->update_arrived(at(record.time_ms));
        if (board_window != nullptr && !reader->touched().empty())
            board_window->draw_cells(reader->touched());
        break;
    case protocol::Replay_kind::line:
        status->extension_line(reader->message().extension, reader->message().fields);
        break;
    }
}

// position does not go back here, and it stops at the length: in a replay of 400000 ms, a call
// with 500000 plays all that is left and gives 400000.
void Replay_player::play_to(std::uint32_t time_ms)
{
    while (next < playable && contents.records[next].time_ms <= time_ms)
        play(contents.records[next++], false);
    position = std::max(position, std::min(time_ms, length_ms()));
}

// At the end the button starts the replay again, even a paused one; seek() leaves held alone, so
// it is cleared first.
void Replay_player::pause_or_play()
{
    if (!held && !at_end()) {
        held = true;
        return;
    }
    held = false;
    if (at_end())
        seek(0);
}

void Replay_player::advance(std::chrono::milliseconds real)
{
    if (held || real.count() <= 0)
        return;
    // 50 ms of real time at x4 give 200 ms of game time. The cap of 1e9 keeps the cast within
    // uint32_t, which ends near 4.29e9; what lies above it stays in carried_ms for the next call.
    carried_ms += static_cast<double>(real.count()) * pace;
    const auto whole = static_cast<std::uint32_t>(std::min(carried_ms, 1e9));
    carried_ms -= whole;
    play_to(position + whole);
}

// Rebuilds the moment from a whole board, whether it lies ahead or behind. With whole boards at 0
// and 60000 ms, a seek to 75000 starts from the second and one to 59999 from the first. The search
// stops at the first later record, so it relies on the records being in time order.
void Replay_player::seek(std::uint32_t time_ms)
{
    if (playable == 0)
        return;
    time_ms = std::min(time_ms, length_ms());
    // The last whole board at or before the moment.
    std::size_t start = 0;
    for (std::size_t n = 0; n < playable && contents.records[n].time_ms <= time_ms; ++n)
        if (contents.records[n].kind == protocol::Replay_kind::whole_board)
            start = n;
    restart();
    play(contents.records[start], true);
    // What the lines before it told (sides out) still holds; after the
    // board, which begins the status afresh.
    for (std::size_t n = 0; n < start; ++n)
        if (contents.records[n].kind == protocol::Replay_kind::line)
            play(contents.records[n], false);
    next = start + 1;
    position = contents.records[start].time_ms;
    play_to(time_ms);
    // Needed when the first record is later than the moment: if it is at 500 ms, play_to(0) leaves
    // position at 500, and this sets it to 0.
    position = time_ms;
}

std::string Replay_player::state_text() const
{
    std::string text = "Replay " + time_text(position) + " of " + time_text(length_ms()) + ", x" + std::to_string(pace);
    const Status_facts now = status->facts();
    if (held)
        text += ", Paused";
    if (now.winner >= 0 && now.winner < sides)
        text += ", " + std::string(side_names[static_cast<std::size_t>(now.winner)]) + " wins";
    else if (now.stopped && at_end())
        text += ", stopped";
    if (!damage_text.empty() && at_end())
        text += "; the file is " + damage_text + ", and plays no further";
    return text;
}

}  // namespace hexmarch
