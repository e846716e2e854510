// Replays played back: a file that the real console server wrote of a game
// between computer players ends on the board a spectator of that game held,
// seeks to the board of any moment, and plays a copy cut at every 1,000th
// byte up to the cut and says so; the controls on a small file made here.

#include "client/client.h"
#include "client/replay_player.h"
#include "common/exception.h"
#include "game/cell_record.h"
#include "protocol/compact_cell.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "tests/support/child_process.h"
#include "tests/support/listening_ports.h"
#include "tests/support/private_network.h"
#include "tests/support/raw_peer.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace hexmarch;
using namespace hexmarch::testing;
using namespace std::chrono_literals;

namespace {

std::array<protocol::Cell_record, cell_count> records_of(const Board& board)
{
    std::array<protocol::Cell_record, cell_count> records{};
    std::lock_guard guard(board.cells_lock);
    for (int i = 0; i < cell_count; ++i)
        records[i] = record_of(board.cells[i]);
    return records;
}

int differing(const Board& a, const Board& b)
{
    const auto first = records_of(a);
    const auto second = records_of(b);
    int count = 0;
    for (int i = 0; i < cell_count; ++i)
        count += first[i] == second[i] ? 0 : 1;
    return count;
}

// Our spectator asked for the compact form, so it holds the board to the
// compact form's resolution.
int differing_compact(const Board& a, const Board& b)
{
    const auto first = records_of(a);
    const auto second = records_of(b);
    int count = 0;
    for (int i = 0; i < cell_count; ++i)
        count += protocol::compact_of(first[i]) == protocol::compact_of(second[i]) ? 0 : 1;
    return count;
}

int owned_cells(const Board& board)
{
    int count = 0;
    for (const Cell& cell : board.cells)
        count += cell.owner >= 0 ? 1 : 0;
    return count;
}

TEST(Replay_of_a_real_game, EndsOnTheSpectatorsBoardSeeksAndPlaysUpToACut)
{
    if (rerun_in_private_network())
        return;
    Temp_folder folder;
    const std::string bot_folder = std::filesystem::path(HEXMARCH_BOT_BIN).parent_path().string();
    const char* path = std::getenv("PATH");
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--speed", "10", "--time-limit", "1", "--replays",
                          folder.path("replays")},
                         {"PATH=" + bot_folder + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    connect_when_listening(game_port).close();
    server.write("add-bot 3 Zed\n");
    ASSERT_TRUE(server.wait_for_line("players 1"));
    server.write("add-bot 2 Amy\n");
    ASSERT_TRUE(server.wait_for_line("players 2"));

    // A spectator holds the board as the server sends the full view.
    Recording_client_window window;
    Client watcher;
    watcher.window = &window;
    watcher.watch = true;
    watcher.start_server_link();
    ASSERT_TRUE(eventually([&] { return window.connect_posts() == 1; }));
    watcher.send_connect();
    ASSERT_TRUE(eventually([&] { return watcher.status.facts().watching; }));

    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    ASSERT_TRUE(server.wait_for_line("time-up", 30s));
    const auto winner_line = server.read_line();
    ASSERT_TRUE(winner_line);
    const int winner = std::atoi(winner_line->substr(7).c_str());
    ASSERT_TRUE(eventually([&] { return watcher.status.facts().winner == winner; }));
    Board seen;
    {
        const auto records = records_of(watcher.board);
        for (int i = 0; i < cell_count; ++i)
            store_record(records[i], seen.cells[i]);
    }
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
    watcher.end_server_link();

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path("replays")))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string bytes = read_replay_file(files[0]);

    Replay_player replay(bytes);
    EXPECT_EQ(replay.damage(), "");
    EXPECT_EQ(replay.header().speed, 10);
    EXPECT_EQ(replay.header().players, (std::vector<protocol::Replay_player_entry>{{0, "Zed"}, {1, "Amy"}}));
    // A minute of game time, to the tick.
    EXPECT_NEAR(replay.length_ms(), 60000, 400);
    replay.seek(replay.length_ms());
    EXPECT_EQ(differing_compact(replay.board(), seen), 0);
    EXPECT_EQ(replay.facts().winner, winner);
    EXPECT_TRUE(replay.facts().time_up);
    EXPECT_NE(replay.state_text().find("wins"), std::string::npos) << replay.state_text();
    // The score screen's history covers the game from the file, once a second.
    const auto& samples = replay.history().samples();
    ASSERT_GE(samples.size(), 55u);
    EXPECT_EQ(samples.back().seconds, static_cast<int>(replay.length_ms() / 1000));
    EXPECT_EQ(replay.final_facts().winner, winner);

    // Seeking, forwards and back, gives what playing every message in
    // order up to that moment gives.
    const std::uint32_t length = replay.length_ms();
    for (const std::uint32_t moment : {length / 2, 3u, 10000u, 9999u, length - 1, 10400u, 0u, length / 3 * 2}) {
        SCOPED_TRACE(moment);
        Replay_player in_order(bytes);
        in_order.play_to(moment);
        replay.seek(moment);
        EXPECT_EQ(replay.position_ms(), moment);
        EXPECT_EQ(differing(replay.board(), in_order.board()), 0);
        EXPECT_EQ(replay.facts().winner, in_order.facts().winner);
        EXPECT_EQ(replay.facts().out, in_order.facts().out);
    }
    Replay_player start(bytes);
    EXPECT_GT(owned_cells(start.board()), 0);  // the bases of the first board

    // Cut at every 1,000th byte: what stays plays, then the damage is named.
    const auto contents = protocol::read_replay(bytes);
    std::size_t whole_records = 0;
    for (std::size_t cut = 1000; cut < bytes.size(); cut += 1000) {
        SCOPED_TRACE(cut);
        while (whole_records < contents.records.size() &&
               contents.records[whole_records].offset + contents.records[whole_records].bytes.size() + 13 <= cut)
            ++whole_records;
        const bool at_a_boundary = whole_records < contents.records.size()
                                       ? contents.records[whole_records].offset == cut
                                       : true;
        Replay_player cut_short(bytes.substr(0, cut));
        if (at_a_boundary) {
            EXPECT_EQ(cut_short.damage(), "");
            continue;
        }
        EXPECT_NE(cut_short.damage().find("cut short"), std::string::npos) << cut_short.damage();
        const std::uint32_t reached = whole_records > 0 ? contents.records[whole_records - 1].time_ms : 0;
        EXPECT_EQ(cut_short.length_ms(), reached);
        cut_short.seek(reached);
        if (whole_records == 0) {
            // Not even the first board is whole: nothing to show.
            EXPECT_EQ(owned_cells(cut_short.board()), 0);
        } else {
            replay.seek(reached);
            EXPECT_EQ(differing(cut_short.board(), replay.board()), 0);
        }
        cut_short.play_to(length);
        EXPECT_TRUE(cut_short.at_end());
        EXPECT_NE(cut_short.state_text().find("plays no further"), std::string::npos) << cut_short.state_text();
    }
}

// A small game written here: a board with one base of side 2, two updates,
// the side out, a whole board after it and the game over.
std::string small_file()
{
    protocol::Replay_header header;
    header.players = {{2, "Ann"}, {3, ""}};
    std::string file = protocol::encode_replay_header(header);
    std::vector<protocol::Cell_record> board(cell_count);
    const Board positions;
    for (int i = 0; i < cell_count; ++i) {
        board[i] = record_of(positions.cells[i]);
        board[i].height = 0.5;
    }
    board[100].owner = 2;
    board[100].is_base = 1;
    board[100].troops = 20;
    board[200].owner = 3;
    board[200].troops = 5;
    protocol::append_replay_record(file, 0, protocol::Replay_kind::whole_board,
                                   protocol::encode_new_board({false, false}, board));
    auto taken = board[200];
    taken.owner = 2;
    protocol::append_replay_record(file, 400, protocol::Replay_kind::update, protocol::encode_update({&taken, 1}));
    auto grown = board[100];
    grown.troops = 40;
    protocol::append_replay_record(file, 1200, protocol::Replay_kind::update, protocol::encode_update({&grown, 1}));
    protocol::append_replay_record(file, 1200, protocol::Replay_kind::line, protocol::encode_side_out(3));
    board[200] = taken;
    board[100] = grown;
    protocol::append_replay_record(file, 1600, protocol::Replay_kind::whole_board,
                                   protocol::encode_new_board({false, false}, board));
    protocol::append_replay_record(file, 2000, protocol::Replay_kind::update, protocol::encode_update({}));
    protocol::append_replay_record(file, 2000, protocol::Replay_kind::line, protocol::encode_game_over(2));
    return file;
}

TEST(Replay_player, PlaysAtItsSpeedPausesAndTellsTheState)
{
    Replay_player replay(small_file());
    ASSERT_EQ(replay.damage(), "");
    EXPECT_EQ(replay.length_ms(), 2000u);
    EXPECT_EQ(replay.board().cells[200].owner, 3);
    EXPECT_EQ(replay.facts().names[2], "Ann");
    EXPECT_EQ(replay.facts().names[3], "Player 4");
    EXPECT_EQ(replay.state_text(), "Replay 0:00 of 0:02, x1");

    replay.advance(399ms);
    EXPECT_EQ(replay.board().cells[200].owner, 3);
    replay.advance(1ms);
    EXPECT_EQ(replay.board().cells[200].owner, 2);

    replay.set_paused(true);
    replay.advance(5s);
    EXPECT_EQ(replay.position_ms(), 400u);
    EXPECT_EQ(replay.state_text(), "Replay 0:00 of 0:02, x1, Paused");
    replay.set_paused(false);

    for (const auto& [asked, kept] : {std::pair{0, 1}, {4, 4}, {16, 16}, {17, 16}, {-3, 1}}) {
        replay.set_speed(asked);
        EXPECT_EQ(replay.speed(), kept) << asked;
    }
    replay.set_speed(4);
    replay.advance(200ms);  // 0.8 s of game time
    EXPECT_EQ(replay.position_ms(), 1200u);
    EXPECT_EQ(replay.board().cells[100].troops, 40);
    EXPECT_TRUE(replay.facts().out[3]);
    replay.advance(1h);
    EXPECT_TRUE(replay.at_end());
    EXPECT_EQ(replay.position_ms(), 2000u);
    EXPECT_EQ(replay.state_text(), "Replay 0:02 of 0:02, x4, White wins");

    // From the whole board after it, the side is still out.
    replay.seek(1800);
    EXPECT_TRUE(replay.facts().out[3]);
    EXPECT_EQ(replay.facts().winner, -1);
    EXPECT_EQ(replay.board().cells[200].owner, 2);
    // Back to the start: the side is in again and the cell as it was.
    replay.seek(0);
    EXPECT_FALSE(replay.facts().out[3]);
    EXPECT_EQ(replay.facts().winner, -1);
    EXPECT_EQ(replay.board().cells[200].owner, 3);
    // The whole game's chart, whatever moment is shown.
    ASSERT_FALSE(replay.history().samples().empty());
    EXPECT_EQ(replay.history().samples().back().seconds, 2);
    EXPECT_EQ(replay.history().samples().back().cells[2], 2);
}

TEST(Replay_player, AFileItCannotPlayShowsAnEmptyBoardAndWhy)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* damage;
    };
    std::string update_first = protocol::encode_replay_header({});
    protocol::append_replay_record(update_first, 0, protocol::Replay_kind::update, protocol::encode_update({}));
    std::string not_a_message = protocol::encode_replay_header({});
    protocol::append_replay_record(not_a_message, 0, protocol::Replay_kind::whole_board, "update-board 0\n");
    const Case cases[] = {
        {"empty", "", "damaged at byte 0: not a replay file"},
        {"a text file", "hello\n", "damaged at byte 0: not a replay file"},
        {"no whole board first", update_first, "it does not start with a whole board"},
        {"a message of another kind", not_a_message, "a record holds no message of its kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay_player replay(c.bytes);
        EXPECT_NE(replay.damage().find(c.damage), std::string::npos) << replay.damage();
        EXPECT_EQ(replay.length_ms(), 0u);
        replay.advance(10s);
        replay.seek(5000);
        EXPECT_TRUE(replay.at_end());
        EXPECT_EQ(owned_cells(replay.board()), 0);
        EXPECT_NE(replay.state_text().find("plays no further"), std::string::npos);
    }
    EXPECT_THROW(read_replay_file("/nonexistent/game.hexreplay"), Exception);
}

}  // namespace
