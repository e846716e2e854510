#pragma once
// Writes every game the server runs to a replay file (protocol/replay_file.h)
// in the configured directory: the header at the start, then what our
// spectator's connection carries (its own view, which sees everything, in
// the compact form), each
// message with its game time, a whole board every whole_board_every_ms of
// game time, and the lines that end sides and the game.
//
// Threads. game_started, ticked and game_stopped are called on the network
// loop under the game lock; they only copy the cells' compact records and
// queue them. A writer thread of the recorder's own holds the spectator's
// view, encodes each message from the copies and takes it to disk, so that
// neither the encoding nor a slow disk holds up the loop. Past
// queue_limit_bytes a tick is dropped and counted; the next update the view
// encodes then carries what changed since the last one written, so the file
// stays whole, only coarser there. A failed write is reported at a bounded
// rate and ends that game's file; the game goes on. Files past the keep limit, oldest first by name (which is
// the start time in UTC), are removed when a new one is opened.
// flush, dropped and written_files are for any thread.

#include "common/report_limiter.h"
#include "game/board.h"
#include "game/game_end.h"
#include "game/player_view.h"
#include "protocol/replay_file.h"
#include "server/game_options.h"
#include "server/slot.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <array>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace hexmarch {

struct Replay_settings {
    std::string directory;  // empty: no replays
    int keep = 100;         // files kept in the directory, the newest
    std::size_t queue_limit_bytes = 16 * 1024 * 1024;
    std::uint32_t whole_board_every_ms = 10000;
    int game_number = 1;  // in the file's name
    // Where the messages left out are counted beside dropped(); none: only there.
    std::atomic<std::uint64_t>* dropped_counter = nullptr;
    std::function<std::chrono::system_clock::time_point()> wall_clock = std::chrono::system_clock::now;
};

// "20261225T183000Z-game1.hexreplay": the start in UTC, so names sort by time.
std::string replay_file_name(std::chrono::system_clock::time_point start, int game_number);
// Removes the oldest replay files of directory (by name) until keep are left;
// other files are never touched. What it could not remove, in a few words.
std::string remove_old_replays(const std::filesystem::path& directory, int keep);

// The header of a game about to start: its options and the players whose
// "connect" has come.
protocol::Replay_header replay_header(const Game_options& options, int speed, std::span<const Slot> slots);

class Replay_recorder {
public:
    using Report = std::function<void(const std::string& text)>;
    Replay_recorder(Replay_settings settings, Report report);
    // Writes what is queued, then ends the writer.
    ~Replay_recorder();
    Replay_recorder(const Replay_recorder&) = delete;
    Replay_recorder& operator=(const Replay_recorder&) = delete;

    bool enabled() const { return !settings.directory.empty(); }

    // The loop, under the game lock. A new game ends the file of the last.
    void game_started(protocol::Replay_header header, const Board& board, const Board_records& now);
    // After a tick's update has been taken for the clients: now holds the
    // board's records as the clients' views compared them.
    void ticked(const Board& board, const Board_records& now, double game_seconds, const End_events& events);
    void game_stopped(double game_seconds);

    // Waits until everything queued so far has been written (or dropped).
    void flush();
    long dropped() const;
    // The files this recorder opened, in order.
    std::vector<std::filesystem::path> written_files() const;

private:
    using Cells = std::array<protocol::Compact_cell, cell_count>;
    struct Item {
        enum class What { open, record, close } what = What::record;
        std::uint64_t game = 0;
        std::uint32_t time_ms = 0;
        protocol::Replay_kind kind = protocol::Replay_kind::line;
        std::string bytes;  // open: the header; a line: the line
        std::unique_ptr<Cells> cells;  // a whole board or an update: the board's cells then
        std::chrono::system_clock::time_point start{};
        std::size_t size() const { return bytes.size() + (cells ? sizeof(Cells) : 0); }
    };

    void queue(Item item, bool may_drop);
    void queue_cells(std::uint32_t time_ms, protocol::Replay_kind kind, const Board_records& now);
    void queue_line(std::uint32_t time_ms, std::string line);
    void close_game();
    void writer();
    // The writer's: each returns false when the file failed.
    bool open_file(const Item& item);
    bool write(const std::string& bytes);
    void fail(const std::string& what);

    Replay_settings settings;
    Report_limiter reports;

    // The loop's, under the game lock.
    std::uint64_t game = 0;
    bool recording = false;
    std::uint32_t next_whole_board_ms = 0;

    mutable std::mutex lock;
    std::condition_variable woken;
    std::condition_variable drained;
    std::deque<Item> waiting;
    std::size_t waiting_bytes = 0;
    bool busy = false;  // the writer holds an item
    bool ending = false;
    bool writer_done = false;
    long dropped_messages = 0;
    std::vector<std::filesystem::path> opened;

    // The writer's. A spectator's view takes every cell from the records;
    // of the board it reads only the game's switches, which it sees past.
    std::unique_ptr<Player_view> view;
    std::unique_ptr<Board_records> records = std::make_unique<Board_records>();
    std::unique_ptr<Board> switches = std::make_unique<Board>();
    std::FILE* file = nullptr;
    std::filesystem::path file_path;
    std::uint64_t file_game = 0;
    std::uint64_t failed_game = 0;
    std::string buffer;

    std::thread writer_thread;
};

}  // namespace hexmarch
