#pragma once
// Plays a replay file (protocol/replay_file.h) into a board as the live link
// would: each message goes through the same reader (client/back_reader.h)
// into the board, the game status and the board window, at the replay's
// game time. Pause, a speed of x1 to x16, and seeking to any moment: the
// last whole board before it, then the messages up to it. The score
// screen's history comes from one pass over the whole file on opening.
//
// A file that is cut short or damaged plays up to the last record that
// reads whole, and damage() then says what is wrong. Nothing of the file
// can make it throw once it is made.
//
// No toolkit: the window drives it from its timer. One thread (the window's).

#include "client/back_reader.h"
#include "client/board_window.h"
#include "client/game_status.h"
#include "client/score.h"
#include "game/board.h"
#include "protocol/replay_file.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hexmarch {

inline constexpr int slowest_replay_speed = 1;
inline constexpr int fastest_replay_speed = 16;
// The speeds the windows offer, slowest first.
inline constexpr int replay_speeds[] = {1, 2, 4, 8, 16};
// Files past this are refused before they are read.
inline constexpr std::uintmax_t longest_replay_file = std::uintmax_t{2} << 30;

// The whole file; throws Exception (with its plain line) when it cannot be read.
std::string read_replay_file(const std::filesystem::path& path);

class Replay_player {
public:
    explicit Replay_player(std::string file_bytes);
    Replay_player(const Replay_player&) = delete;
    Replay_player& operator=(const Replay_player&) = delete;

    // Where the changed cells go, and what draws the whole board again.
    Board_window* board_window = nullptr;
    std::function<void()> on_whole_board;

    const protocol::Replay_header& header() const { return contents.header; }
    const Board& board() const { return *shown; }
    Status_facts facts() const { return status->facts(); }
    const Score_history& history() const { return score; }
    // How the game stood at the end of what plays, for the score screen.
    const Status_facts& final_facts() const { return last_facts; }

    // Game time in milliseconds: of the last record that plays, and now.
    std::uint32_t length_ms() const;
    std::uint32_t position_ms() const { return position; }
    bool at_end() const { return next == playable && position >= length_ms(); }

    int speed() const { return pace; }
    void set_speed(int speed);
    bool paused() const { return held; }
    void set_paused(bool paused) { held = paused; }
    // The Pause button: pauses a replay that plays; plays a paused one, or
    // one at its end from the start again.
    void pause_or_play();
    // What that button offers now: "Pause" or "Play".
    const char* pause_or_play_text() const { return held || at_end() ? "Play" : "Pause"; }

    // Real time went by: plays what it covers at the speed, unless paused.
    void advance(std::chrono::milliseconds real);
    // Shows the board of that moment (clamped to the replay's length).
    void seek(std::uint32_t time_ms);
    // Plays every record up to and including time_ms.
    void play_to(std::uint32_t time_ms);

    // Why the file plays no further than it does; "" for a whole file.
    const std::string& damage() const { return damage_text; }

    // "Replay 1:05 of 6:40, x4", with "Paused", the winner or the damage.
    std::string state_text() const;

private:
    void restart();
    void play(const protocol::Replay_record& record, bool fresh_board);
    // One pass over every record: the score's history, and where the first
    // record lies that the reader cannot take.
    void check_and_score();

    std::string bytes;
    protocol::Replay_contents contents;
    std::size_t playable = 0;  // the records before the damage
    std::string damage_text;
    Score_history score;
    Status_facts last_facts;

    std::unique_ptr<Board> shown = std::make_unique<Board>();
    std::unique_ptr<Back_reader> reader;
    std::unique_ptr<Game_status> status;
    std::size_t next = 0;  // the first record not yet played
    std::uint32_t position = 0;
    int pace = 1;
    bool held = false;
    // Game time left over from advances too short to reach a millisecond.
    double carried_ms = 0;
};

}  // namespace hexmarch
