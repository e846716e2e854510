// Replay files as the server writes them: their names, the limit on how
// many stay, a game recorded through the real server (its records, and a
// board rebuilt from them equal to the server's), and a directory that
// cannot be written, which turns recording off and leaves the game running.

#include "game/cell_record.h"
#include "protocol/board_message_decoder.h"
#include "protocol/compact_cell.h"
#include "protocol/replay_file.h"
#include "server/replay_recorder.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

using namespace hexmarch;
using namespace hexmarch::testing;
using namespace std::chrono;

namespace {

// Builds the instant from a calendar date and a time of day. sys_days is midnight UTC, so the
// machine's time zone has no part in it and the expected file names hold everywhere.
system_clock::time_point utc(int y, unsigned m, unsigned d, int hours, int minutes, int secs)
{
    return sys_days(year(y) / month(m) / day(d)) + std::chrono::hours(hours) + std::chrono::minutes(minutes) +
           std::chrono::seconds(secs);
}

// Opened as binary, so no line end is translated and the offsets inside a replay stay as written.
// A file that cannot be opened gives an empty string, not an error.
std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists files and folders alike, names only. A directory iterator promises no order, so the names
// are sorted before a test compares them with a fixed list. A folder that does not exist throws.
std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Replay_names, SortByTheStartInUtc)
{
    struct Case {
        system_clock::time_point start;
        int game;
        const char* name;
    };
    // The second start carries 999 ms, which are cut off and not rounded up: the name still says
    // 030405. Its game number has two digits, the others one, with no padding.
    const Case cases[] = {
        {utc(2026, 12, 25, 18, 30, 0), 1, "20261225T183000Z-game1.hexreplay"},
        {utc(2027, 1, 2, 3, 4, 5) + milliseconds(999), 12, "20270102T030405Z-game12.hexreplay"},
        {utc(2026, 2, 28, 23, 59, 59), 3, "20260228T235959Z-game3.hexreplay"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replay_file_name(c.start, c.game), c.name);
    // February's game 3 must sort before December's game 1: the date stands first in the name and
    // decides before the game number is reached.
    EXPECT_LT(replay_file_name(cases[2].start, 3), replay_file_name(cases[0].start, 1));
}

TEST(Replay_names, OnlyTheOldestReplaysGoPastTheLimit)
{
    Temp_folder folder;
    // Oldest first. The middle two start in the same second and differ only in the game number, so
    // the limit has to fall between two names that share a time.
    const std::vector<std::string> replays = {"20261224T100000Z-game1.hexreplay", "20261225T090000Z-game1.hexreplay",
                                              "20261225T090000Z-game2.hexreplay", "20261225T183000Z-game1.hexreplay"};
    for (const auto& name : replays)
        folder.write(name, "x");
    folder.write("notes.txt", "kept");
    // Sorts before all the replays and has their extension in the middle of its name, so it would
    // be the first to go if it were taken for one.
    std::filesystem::create_directory(folder.path("0-old.hexreplay.d"));
    // Four replays with a limit of 2: the first two go. The text file and the folder neither count
    // towards the limit nor are removed. An empty result means there was nothing to report.
    EXPECT_EQ(remove_old_replays(folder.path(""), 2), "");
    EXPECT_EQ(names_in(folder.path("")), (std::vector<std::string>{"0-old.hexreplay.d", replays[2], replays[3], "notes.txt"}));
    // A limit above the number present removes nothing: two replays, the text file and the folder
    // make 4.
    EXPECT_EQ(remove_old_replays(folder.path(""), 5), "");
    EXPECT_EQ(names_in(folder.path("")).size(), 4u);
}

// A board rebuilt from a file's records, as a reader that trusts it would.
struct Rebuilt {
    Board board;
    protocol::Board_message_decoder decoder{true};
    std::vector<std::string> lines;
    std::vector<const Cell*> touched;

    Rebuilt() { decoder.use_compact(); }

    // Decodes one record and applies it to the board. Records must come in file order, since an
    // update only changes what earlier ones left. A failing ASSERT leaves this method alone; the
    // caller's loop goes on with the next record.
    void take(const protocol::Replay_record& record)
    {
        std::string_view rest = record.bytes;
        // One decode call need not finish the message, so the loop drops what was consumed and
        // asks again until a message is complete.
        while (!rest.empty()) {
            const auto result = decoder.decode(rest);
            ASSERT_NE(result.status, protocol::Decode_status::malformed);
            rest.remove_prefix(result.consumed);
            if (result.status == protocol::Decode_status::message)
                break;
        }
        // A record holds exactly one message: bytes left after it fail here.
        ASSERT_TRUE(rest.empty());
        const auto& message = decoder.message();
        switch (message.kind) {
        case protocol::Board_message::Kind::new_board:
            // The kind stored beside the bytes must agree with what the bytes decode to; the same
            // holds for updates and lines below.
            ASSERT_EQ(record.kind, protocol::Replay_kind::whole_board);
            ASSERT_TRUE(message.compact);
            board.store_compact_board(message.header, message.deltas);
            break;
        case protocol::Board_message::Kind::update:
            ASSERT_EQ(record.kind, protocol::Replay_kind::update);
            ASSERT_TRUE(message.compact);
            board.store_compact_update(message.deltas, touched);
            break;
        case protocol::Board_message::Kind::extension: {
            ASSERT_EQ(record.kind, protocol::Replay_kind::line);
            // Puts the line together again with single spaces; one without fields is just its
            // word, as "game-stopped" is.
            std::string line(message.extension);
            for (const auto& field : message.fields)
                line += " " + field;
            lines.push_back(line);
            break;
        }
        case protocol::Board_message::Kind::shut_down:
            ADD_FAILURE() << "no shut-down in a replay";
        }
    }
};

class Replay_recording : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free one, and without its own update loop the server moves
    // only when tick() is called, so record times are exact.
    std::unique_ptr<Server> replaying_server(Replay_settings replay)
    {
        Server_settings settings{.port = 0, .run_update_loop = false};
        settings.replay = std::move(replay);
        auto made = std::make_unique<Server>(random, settings);
        made->open(view);
        return made;
    }
    // The wall clock stands still, so the file's name is known beforehand. At 400 ms a tick, a
    // whole board is due every fifth tick.
    Replay_settings replay_settings() const
    {
        Replay_settings replay;
        replay.directory = folder.path("replays");
        replay.whole_board_every_ms = 2000;
        replay.wall_clock = [] { return utc(2026, 12, 25, 18, 30, 0); };
        return replay;
    }
    // The first call makes two passes: one at 1000 that only starts the clock, then one at 1400
    // that is the first real tick. Later calls make one pass each.
    void tick(Server& server)
    {
        if (!clock_started) {
            clock_started = true;
            server.update_pass(now_ms);
        }
        now_ms += tick_period_ms;
        server.update_pass(now_ms);
    }

    Temp_folder folder;
    Error_box_recorder boxes;
    Seeded_random random;
    Recording_view view;
    // Not zero, so that record times are seen to count from the game's start: the pass at 1400 is
    // recorded as 400.
    std::uint32_t now_ms = 1000;
    bool clock_started = false;
};

TEST_F(Replay_recording, AGameIsWrittenWholeAndRebuildsTheServersBoard)
{
    auto server = replaying_server(replay_settings());
    Scripted_client ann(server->port());
    Scripted_client other(server->port());
    ASSERT_EQ(ann.join("Ann"), 0);
    // A name a reader would not take is kept out of the file, and no name goes into its path.
    ASSERT_EQ(other.join("connect"), 1);
    ASSERT_TRUE(counts(*server, 2));
    Game_options options;
    options.bases = 3;
    ASSERT_TRUE(server->start_game(options));
    for (int n = 0; n < 30; ++n)
        tick(*server);
    // At the compact form's resolution, which the file keeps.
    std::array<protocol::Compact_cell, cell_count> expected{};
    // Taken after the last tick and before the stop, so it is the state that the last records
    // describe.
    server->inspect([&](Board& board, const auto&) {
        for (int i = 0; i < cell_count; ++i)
            expected[i] = protocol::compact_of(record_of(board.cells[i]));
    });
    server->stop_game();
    server.reset();  // the recorder writes what it holds before it goes

    const auto names = names_in(folder.path("replays"));
    ASSERT_EQ(names, std::vector<std::string>{"20261225T183000Z-game1.hexreplay"});
    const std::string bytes = file_bytes(folder.path("replays/" + names[0]));
    const auto contents = protocol::read_replay(bytes);
    EXPECT_FALSE(contents.damage_offset) << contents.damage;
    EXPECT_EQ(contents.header.start_seconds, duration_cast<seconds>(utc(2026, 12, 25, 18, 30, 0).time_since_epoch()).count());
    EXPECT_EQ(contents.header.bases, 3);
    EXPECT_TRUE(contents.header.explore);
    EXPECT_TRUE(contents.header.compact);
    // The second player keeps its slot in the list, with an empty name in place of the refused
    // one.
    EXPECT_EQ(contents.header.players,
              (std::vector<protocol::Replay_player_entry>{{0, "Ann"}, {1, ""}}));

    // A whole board at the start and after each 2 s of game time, an update a tick.
    std::vector<std::uint32_t> boards, updates, lines;
    // Sorts the times into three lists by kind; whatever is neither a whole board nor an update
    // counts as a line.
    for (const auto& record : contents.records)
        (record.kind == protocol::Replay_kind::whole_board ? boards
         : record.kind == protocol::Replay_kind::update    ? updates
                                                           : lines)
            .push_back(record.time_ms);
    ASSERT_FALSE(contents.records.empty());
    EXPECT_EQ(contents.records.front().kind, protocol::Replay_kind::whole_board);
    EXPECT_EQ(updates.size(), 30u);
    EXPECT_EQ(updates.front(), 400u);
    EXPECT_EQ(updates.back(), 12000u);
    // 30 ticks of 400 ms make 12000 ms: one board at the start and six more, the last in the same
    // tick as the last update.
    EXPECT_EQ(boards, (std::vector<std::uint32_t>{0, 2000, 4000, 6000, 8000, 10000, 12000}));
    EXPECT_EQ(lines, std::vector<std::uint32_t>{12000});

    Rebuilt rebuilt;
    for (const auto& record : contents.records)
        rebuilt.take(record);
    EXPECT_EQ(rebuilt.lines, std::vector<std::string>{"game-stopped"});
    EXPECT_FALSE(rebuilt.board.explore);  // a spectator's board
    // Counted, not checked cell by cell, so a broken rebuild gives one number and not a failure
    // for each cell.
    int differing = 0;
    for (int i = 0; i < cell_count; ++i) {
        differing += protocol::compact_of(record_of(rebuilt.board.cells[i])) == expected[i] ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(Replay_recording, EachGameHasAFileAndOldOnesGoPastTheLimit)
{
    Replay_settings replay = replay_settings();
    replay.keep = 2;
    int second = 0;
    // Each reading is a second later than the one before. All four files end in game1, so the
    // seconds alone tell them apart: 00 to 03, of which the last two stay.
    replay.wall_clock = [&second] { return utc(2026, 12, 25, 18, 30, second++); };
    auto server = replaying_server(replay);
    for (int game = 0; game < 4; ++game) {
        ASSERT_TRUE(server->start_game({}));
        tick(*server);
        server->stop_game();
    }
    server.reset();
    EXPECT_EQ(names_in(folder.path("replays")),
              (std::vector<std::string>{"20261225T183002Z-game1.hexreplay", "20261225T183003Z-game1.hexreplay"}));
}

TEST_F(Replay_recording, WhatTheQueueCannotTakeIsDroppedAndCounted)
{
    Replay_settings replay = replay_settings();
    replay.queue_limit_bytes = 0;  // a disk that never keeps up
    // Declared before the server, which holds a pointer to it, and read after the server is gone,
    // when the counts are final.
    Metrics figures;
    Server_settings settings{.port = 0, .run_update_loop = false, .metrics = &figures};
    settings.replay = replay;
    auto server = std::make_unique<Server>(random, settings);
    server->open(view);
    ASSERT_TRUE(server->start_game({}));
    // Ten ticks reach 4000 ms, far enough for two whole boards after the first.
    for (int n = 0; n < 10; ++n)
        tick(*server);
    EXPECT_TRUE(server->running());
    server->stop_game();
    server.reset();
    // The first board, ten updates and the whole boards at 2 and 4 s.
    EXPECT_EQ(figures.replay_messages_dropped.load(), 13u);
    EXPECT_NE(prometheus_text(figures).find("hexmarch_dropped_replay_messages_total 13"), std::string::npos);
    // The lines still went: the file is there, and says why it plays nothing.
    const std::string bytes = file_bytes(folder.path("replays/20261225T183000Z-game1.hexreplay"));
    const auto contents = protocol::read_replay(bytes);
    ASSERT_EQ(contents.records.size(), 1u);
    EXPECT_EQ(contents.records[0].bytes, "game-stopped\n");
}

TEST_F(Replay_recording, AFolderThatCannotBeWrittenTurnsRecordingOffNotTheGame)
{
    Replay_settings replay = replay_settings();
    // The parent of the wanted folder is a regular file, so creating it fails whatever rights the
    // test runs with.
    replay.directory = folder.write("in-the-way", "a file, not a folder") + "/replays";
    auto server = replaying_server(replay);
    Scripted_client ann(server->port());
    ASSERT_EQ(ann.join("Ann"), 0);
    ASSERT_TRUE(counts(*server, 1));
    ASSERT_TRUE(server->start_game({}));
    ASSERT_TRUE(ann.wait_for(protocol::new_board_word));
    for (int n = 0; n < 5; ++n)
        tick(*server);
    EXPECT_TRUE(boxes.saw("this game is not recorded further"));
    // One report for the game, whatever else fails after it.
    for (int n = 0; n < 5; ++n)
        tick(*server);
    EXPECT_TRUE(server->running());
    ASSERT_TRUE(ann.wait_for(protocol::update_board_word));
    const auto texts = boxes.all();
    // Counts only the texts that mention a replay, so another message could not upset the figure.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.find("Replay") != std::string::npos; }),
              1);
}

}  // namespace
