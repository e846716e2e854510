// The replay player's controls and state on a small file made here, and
// files it cannot play.

#include "client/replay_player.h"
#include "common/exception.h"
#include "game/cell_record.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace hexmarch;
using namespace std::chrono_literals;

namespace {

int owned_cells(const Board& board)
{
    int count = 0;
    for (const Cell& cell : board.cells)
        count += cell.owner >= 0 ? 1 : 0;
    return count;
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
        // Starting from a default Board gives the records their cell positions; the fields set
        // below are what makes this game.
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
    // A copy, so that board stays as the first whole board had it while the updates are written.
    // An update carries a complete record: the cell changes owner and keeps its 5 troops.
    auto taken = board[200];
    taken.owner = 2;
    protocol::append_replay_record(file, 400, protocol::Replay_kind::update, protocol::encode_update({&taken, 1}));
    auto grown = board[100];
    grown.troops = 40;
    protocol::append_replay_record(file, 1200, protocol::Replay_kind::update, protocol::encode_update({&grown, 1}));
    // Same time as the update before it, so moving to 1200 has to play both.
    protocol::append_replay_record(file, 1200, protocol::Replay_kind::line, protocol::encode_side_out(3));
    // The second whole board must already contain both updates, or a jump that starts from it
    // would show another game than playing through.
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
    // Sides count from 0 and players from 1, so side 3 appears as Player 4.
    EXPECT_EQ(replay.facts().names[3], "Player 4");
    EXPECT_EQ(replay.state_text(), "Replay 0:00 of 0:02, x1");

    // The update is due at 400: 399 is one short of it, and reaching 400 exactly is enough to play
    // it.
    replay.advance(399ms);
    EXPECT_EQ(replay.board().cells[200].owner, 3);
    replay.advance(1ms);
    EXPECT_EQ(replay.board().cells[200].owner, 2);

    replay.set_paused(true);
    // Time passing during a pause is dropped, not saved up: the replay goes on from 400
    // afterwards.
    replay.advance(5s);
    EXPECT_EQ(replay.position_ms(), 400u);
    EXPECT_EQ(replay.state_text(), "Replay 0:00 of 0:02, x1, Paused");
    replay.set_paused(false);

    // Speeds are held within 1 to 16: 17 becomes 16, 0 and -3 become 1.
    for (const auto& [asked, kept] : {std::pair{0, 1}, {4, 4}, {16, 16}, {17, 16}, {-3, 1}}) {
        replay.set_speed(asked);
        EXPECT_EQ(replay.speed(), kept) << asked;
    }
    replay.set_speed(4);
    // 200 ms at speed 4 are 800, and 400 + 800 = 1200, the time of the second update and of the
    // side going out.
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
    // 1800 lies before the game over at 2000, so going back must also take the winner away.
    EXPECT_EQ(replay.facts().winner, -1);
    EXPECT_EQ(replay.board().cells[200].owner, 2);
    // At the end the button offers to play it again, from the start.
    replay.seek(2000);
    EXPECT_STREQ(replay.pause_or_play_text(), "Play");
    // The replay is not paused here, only at its end, so this call has to start over and not
    // toggle the pause.
    replay.pause_or_play();
    EXPECT_EQ(replay.position_ms(), 0u);
    EXPECT_FALSE(replay.paused());
    EXPECT_STREQ(replay.pause_or_play_text(), "Pause");
    replay.pause_or_play();
    EXPECT_TRUE(replay.paused());
    replay.seek(2000);
    replay.set_paused(false);
    // Back to the start: the side is in again and the cell as it was.
    replay.seek(0);
    EXPECT_FALSE(replay.facts().out[3]);
    EXPECT_EQ(replay.facts().winner, -1);
    EXPECT_EQ(replay.board().cells[200].owner, 3);
    // The whole game's chart, whatever moment is shown.
    ASSERT_FALSE(replay.history().samples().empty());
    EXPECT_EQ(replay.history().samples().back().seconds, 2);
    // Side 2 ends with cells 100 and 200, though the replay now stands at 0, where it holds just
    // one.
    EXPECT_EQ(replay.history().samples().back().cells[2], 2);
}

TEST(Replay_player, AFileItCannotPlayShowsAnEmptyBoardAndWhy)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* damage;
    };
    // The header is sound, but an update needs a board to change, and none has come yet.
    std::string update_first = protocol::encode_replay_header({});
    protocol::append_replay_record(update_first, 0, protocol::Replay_kind::update, protocol::encode_update({}));
    std::string not_a_message = protocol::encode_replay_header({});
    // The record is marked as a whole board while its bytes are an update message, so kind and
    // content disagree.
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
        // With a length of 0 the start is also the end; moving in time must leave the empty board
        // and the reason in place.
        replay.advance(10s);
        replay.seek(5000);
        EXPECT_TRUE(replay.at_end());
        EXPECT_EQ(owned_cells(replay.board()), 0);
        EXPECT_NE(replay.state_text().find("plays no further"), std::string::npos);
    }
    // A file that cannot be opened throws, while bytes that cannot be played are reported through
    // damage().
    EXPECT_THROW(read_replay_file("/nonexistent/game.hexreplay"), Exception);
}

}  // namespace
