/*
 * Turns each game into a stream of queued items that one background thread encodes and writes to a
 * file. The game's side numbers the games and queues an opening item, copies of the cells, text
 * lines and a closing item, in that order. The writer takes them from the front one at a time and
 * drops its hold on the lock while it encodes and writes. The two sides share the queue, its byte
 * count and a few flags under one mutex, while the file and the view belong to the writer alone.
 * An item's game number lets the writer skip the rest of a game whose file has failed.
 */
#include "server/replay_recorder.h"

#include "common/outermost.h"
#include "protocol/extension_lines.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace hexmarch {

namespace {

// The last two decimal digits with a leading zero, so 7 gives "07" and 137 gives "37". The fixed
// width keeps the names' order the order of time.
std::string two(unsigned value) { return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10); }

// Rounds to the nearest millisecond, so 1.2345 seconds gives 1235, and stops at the largest 32-bit
// value instead of wrapping round to a small time.
std::uint32_t game_ms(double seconds)
{
    // Written as a negation so that a NaN gives 0 as well, along with zero and negative times.
    if (!(seconds > 0))
        return 0;
    return static_cast<std::uint32_t>(std::min(std::llround(seconds * 1000.0), static_cast<long long>(UINT32_MAX)));
}

// Only the part from the last dot counts, so a name ending in "-game1.2.hexreplay" is a replay
// too.
bool is_replay(const std::filesystem::path& path)
{
    return path.extension().string() == protocol::replay_extension;
}

}  // namespace

std::string replay_file_name(std::chrono::system_clock::time_point start, int game_number)
{
    using namespace std::chrono;
    // Rounding down to the day splits the start into a date and a time within that day, without
    // the local time zone.
    const auto day = floor<days>(start);
    const year_month_day date(day);
    const hh_mm_ss time(floor<seconds>(start - day));
    const int year = static_cast<int>(date.year());
    std::string name = std::to_string(year) + two(static_cast<unsigned>(date.month())) +
                       two(static_cast<unsigned>(date.day())) + "T" + two(static_cast<unsigned>(time.hours().count())) +
                       two(static_cast<unsigned>(time.minutes().count())) +
                       two(static_cast<unsigned>(time.seconds().count())) + "Z-game" + std::to_string(game_number);
    return name + std::string(protocol::replay_extension);
}

// Gathers the replay files, sorts them by path and removes from the front. Directories and files
// with another extension are not gathered, so they are left alone.
std::string remove_old_replays(const std::filesystem::path& directory, int keep)
{
    std::error_code error;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file(error) && is_replay(entry->path()))
            found.push_back(entry->path());
    if (error)
        return "cannot list " + directory.string() + ": " + error.message();
    std::sort(found.begin(), found.end());
    // A negative keep counts as 0, which leaves no file exempt.
    const std::size_t kept = static_cast<std::size_t>(std::max(keep, 0));
    std::string problem;
    // With 103 files and 100 to keep, n runs over 0, 1 and 2. The sum, in place of a subtraction,
    // keeps the unsigned count from wrapping when there are fewer files than keep. A file that is
    // already gone gives no error and is no problem.
    for (std::size_t n = 0; n + kept < found.size(); ++n)
        if (!std::filesystem::remove(found[n], error) && error)
            problem = "cannot remove " + found[n].string() + ": " + error.message();
    return problem;
}

// Speed and time limit are clamped to what their header fields can hold. A player's side is its
// index in slots, so when only slots 0 and 2 are counted the header lists sides 0 and 2, not 0 and
// 1.
protocol::Replay_header replay_header(const Game_options& options, int speed, std::span<const Slot> slots)
{
    protocol::Replay_header header;
    header.speed = static_cast<std::uint8_t>(std::clamp(speed, 1, 255));
    header.explore = options.explore;
    header.hide_enemy_vectors = options.hide_enemy_vectors;
    header.attrition = options.attrition;
    header.disrupt = options.disrupt;
    header.group_bases = options.group_bases;
    header.bases = static_cast<std::uint8_t>(options.bases);
    header.time_limit_minutes = static_cast<std::uint16_t>(std::clamp(options.time_limit_minutes, 0, 65535));
    for (std::size_t side = 0; side < slots.size(); ++side)
        if (slots[side].counted)
            header.players.push_back({static_cast<std::uint8_t>(side), slots[side].name});
    return header;
}

Replay_recorder::Replay_recorder(Replay_settings replay_settings, Report report)
    : settings(std::move(replay_settings)), reports(std::move(report))
{
    // With no directory there is no thread, and the calls that record return at once.
    if (enabled())
        writer_thread = std::thread([this] {
            run_guarded(Place::report_writer, [this] { writer(); }, [this](const std::string& text) { reports.report(text); });
            std::lock_guard guard(lock);
            // Set once run_guarded returns, for whatever reason, so that flush() does not wait for
            // a writer that is gone.
            writer_done = true;
            drained.notify_all();
        });
}

Replay_recorder::~Replay_recorder()
{
    {
        std::lock_guard guard(lock);
        // Changed under the lock, so the writer cannot miss it between testing its condition and
        // going to sleep.
        ending = true;
    }
    woken.notify_all();
    if (writer_thread.joinable())
        writer_thread.join();
    // Reached when a game was never closed. The file is the writer's, so it may be touched here
    // only after the join.
    if (file != nullptr)
        std::fclose(file);
}

void Replay_recorder::game_started(protocol::Replay_header header, const Board&, const Board_records& now)
{
    if (!enabled())
        return;
    // Comes before the number goes up, because the closing item must carry the old game's number.
    close_game();
    ++game;
    recording = true;
    Item item;
    item.what = Item::What::open;
    item.game = game;
    // The clock is read once, so the file's name and the header's start seconds come from the same
    // moment.
    item.start = settings.wall_clock();
    header.start_seconds = std::chrono::duration_cast<std::chrono::seconds>(item.start.time_since_epoch()).count();
    // What our spectator's window gets: the compact form, a fraction of the size.
    header.compact = true;
    item.bytes = protocol::encode_replay_header(header);
    queue(std::move(item), false);
    queue_cells(0, protocol::Replay_kind::whole_board, now);
    next_whole_board_ms = settings.whole_board_every_ms;
}

// The order of queueing is the order in the file: the update, a whole board if one is due, the
// sides that are out, and last the end of the game. A "time up" line goes before the "game over"
// line it explains.
void Replay_recorder::ticked(const Board&, const Board_records& now, double game_seconds, const End_events& events)
{
    if (!recording)
        return;
    const std::uint32_t time_ms = game_ms(game_seconds);
    queue_cells(time_ms, protocol::Replay_kind::update, now);
    if (time_ms >= next_whole_board_ms) {
        queue_cells(time_ms, protocol::Replay_kind::whole_board, now);
        // Skips the marks a long step has passed. With a mark every 10000 ms and the next at
        // 10000, a tick at 25100 queues one whole board and moves the mark to 30000. The interval
        // must be above zero for the loop to end.
        while (next_whole_board_ms <= time_ms)
            next_whole_board_ms += settings.whole_board_every_ms;
    }
    for (const int side : events.out)
        queue_line(time_ms, protocol::encode_side_out(side));
    if (events.winner >= 0) {
        if (events.time_up)
            queue_line(time_ms, protocol::encode_time_up());
        queue_line(time_ms, protocol::encode_game_over(events.winner));
        close_game();
    }
}

// After a game that ended with a winner, recording is already false, so a later stop adds nothing
// to its file.
void Replay_recorder::game_stopped(double game_seconds)
{
    if (!recording)
        return;
    queue_line(game_ms(game_seconds), protocol::encode_game_stopped());
    close_game();
}

// The close travels through the queue like the rest, so the file is closed after the records
// queued before it. A second call does nothing.
void Replay_recorder::close_game()
{
    if (!recording)
        return;
    recording = false;
    Item item;
    item.what = Item::What::close;
    item.game = game;
    queue(std::move(item), false);
}

void Replay_recorder::queue_cells(std::uint32_t time_ms, protocol::Replay_kind kind, const Board_records& now)
{
    Item item;
    item.game = game;
    item.time_ms = time_ms;
    item.kind = kind;
    // Copied now, since the writer reads the cells later, when the caller's records may hold
    // another tick.
    item.cells = std::make_unique<Cells>(now.compact);
    queue(std::move(item), true);
}

// Lines may not be dropped: a later update can make up for missed cells, but nothing repeats a
// lost line. The item's defaults already mark it as a record of the line kind.
void Replay_recorder::queue_line(std::uint32_t time_ms, std::string line)
{
    Item item;
    item.game = game;
    item.time_ms = time_ms;
    item.bytes = std::move(line);
    queue(std::move(item), false);
}

void Replay_recorder::queue(Item item, bool may_drop)
{
    {
        std::lock_guard guard(lock);
        // An item that fills the limit exactly still gets in. Openings, lines and closings enter
        // even past the limit, so a full queue costs only cells.
        if (may_drop && waiting_bytes + item.size() > settings.queue_limit_bytes) {
            ++dropped_messages;
            if (settings.dropped_counter != nullptr)
                settings.dropped_counter->fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // Counted before the move, which would leave the item without its cells.
        waiting_bytes += item.size();
        waiting.push_back(std::move(item));
    }
    woken.notify_one();
}

void Replay_recorder::flush()
{
    std::unique_lock guard(lock);
    // An empty queue is not enough: the last item may have been taken out and still be on its way
    // to disk, which busy tells.
    drained.wait(guard, [this] { return (waiting.empty() && !busy) || writer_done || !enabled(); });
}

long Replay_recorder::dropped() const
{
    std::lock_guard guard(lock);
    return dropped_messages;
}

std::vector<std::filesystem::path> Replay_recorder::written_files() const
{
    std::lock_guard guard(lock);
    return opened;
}

// The lock is held to take an item and to mark it done, not while it is worked on. The thread ends
// only when the queue is empty, so items queued before the end are still handled.
void Replay_recorder::writer()
{
    std::unique_lock guard(lock);
    for (;;) {
        woken.wait(guard, [this] { return !waiting.empty() || ending; });
        if (waiting.empty())
            break;
        Item item = std::move(waiting.front());
        waiting.pop_front();
        // Must come before the encoding below, which fills item.bytes and would change the size
        // that was added.
        waiting_bytes -= item.size();
        busy = true;
        const bool more = !waiting.empty();
        guard.unlock();
        // Games are numbered from 1, so the initial failed_game of 0 matches none.
        if (item.game != failed_game) {
            switch (item.what) {
            case Item::What::open:
                open_file(item);
                break;
            case Item::What::record:
                if (file != nullptr && item.game == file_game) {
                    if (item.cells) {
                        records->compact = *item.cells;
                        item.bytes = item.kind == protocol::Replay_kind::whole_board
                                         ? view->encode_board(*switches, *records)
                                         : view->encode_update(*switches, *records);
                    }
                    buffer.clear();
                    protocol::append_replay_record(buffer, item.time_ms, item.kind, item.bytes);
                    write(buffer);
                }
                break;
            case Item::What::close:
                if (file != nullptr && item.game == file_game) {
                    if (std::fclose(file) != 0) {
                        // Cleared first, so that fail() does not close the same file again.
                        file = nullptr;
                        fail("closing failed: " + std::string(std::strerror(errno)));
                    }
                    file = nullptr;
                }
                break;
            }
        }
        // What is written reaches the system when the queue runs dry, so a
        // reader sees whole records soon after they happen.
        if (!more && file != nullptr && std::fflush(file) != 0)
            fail("writing failed: " + std::string(std::strerror(errno)));
        // The lock is taken again before busy is cleared, so flush() sees the flag and the queue
        // in step.
        guard.lock();
        busy = false;
        if (waiting.empty())
            drained.notify_all();
    }
}

bool Replay_recorder::open_file(const Item& item)
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    // Set before anything here can fail, because fail() marks this number as the failed game.
    file_game = item.game;
    // What our spectator's window gets: the compact form, a fraction of the size.
    view = std::make_unique<Player_view>(Player_view::Everything{}, Board_form::compact);
    const std::filesystem::path directory(settings.directory);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // Two games that start within a second have one name; the later is told apart.
    const std::string name = replay_file_name(item.start, settings.game_number);
    file_path = directory / name;
    for (int again = 2; std::filesystem::exists(file_path, error) && again < 100; ++again)
        file_path = directory / (name.substr(0, name.size() - protocol::replay_extension.size()) + "." +
                                 std::to_string(again) + std::string(protocol::replay_extension));
    file = std::fopen(file_path.string().c_str(), "wb");
    if (file == nullptr) {
        fail("cannot be made: " + std::string(std::strerror(errno)));
        return false;
    }
    {
        std::lock_guard guard(lock);
        opened.push_back(file_path);
    }
    // The new file is already in the directory and counts towards keep.
    if (const std::string problem = remove_old_replays(directory, settings.keep); !problem.empty())
        reports.report("replay-keep", "Old replays: " + problem);
    return write(item.bytes);
}

// Needs an open file. A short write counts as failure, and fail() then closes the file and marks
// the game, so callers may ignore the result.
bool Replay_recorder::write(const std::string& bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size())
        return true;
    fail("writing failed: " + std::string(std::strerror(errno)));
    return false;
}

// Callers put errno into the text before the call, since the fclose here could change it.
void Replay_recorder::fail(const std::string& what)
{
    // This game records nothing more; the next one tries again.
    failed_game = file_game;
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    reports.report("replay-write", "Replay " + file_path.string() + " " + what + "; this game is not recorded further");
}

}  // namespace hexmarch
