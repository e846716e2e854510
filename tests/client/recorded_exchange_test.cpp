// The old wire, byte for byte: tests/data/recorded_exchange holds what the
// first round's programs wrote on both connections for a fixed game (a whole
// board, updates, an empty update, shut-down; connect, clicks, keys,
// disconnect). Today's encoders must write exactly those bytes, and the
// decoders must read them back into the same messages.
#include "client/input.h"
#include "game/board.h"
#include "game/cell_record.h"
#include "game/player_view.h"
#include "protocol/board_message_decoder.h"
#include "protocol/command_decoder.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace hexmarch;

namespace {

std::string recorded(const char* name)
{
    std::ifstream in(std::string(HEXMARCH_SOURCE_DIR) + "/tests/data/recorded_exchange/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The board of the recording: every carried field varies from cell to cell.
void fill_board(Board& board)
{
    for (Cell& cell : board.cells) {
        const int i = cell.index();
        cell.owner = (i * 7) % 7 == 0 ? (i % 7) - 1 : (i * 3) % 7 - 1;
        cell.is_base = i % 11 == 0 ? 1 : 0;
        cell.troops = i * 0.0625 + (i % 3) * 1e-3;
        cell.height = (i % 201) - 100 + 0.1 * (i % 7);
        cell.base_size = cell.is_base ? 100.0 - i % 50 : 0.0;
        for (int d = 0; d < 6; ++d)
            cell.vectors[d] = ((i >> d) & 1) != 0;
    }
}

// The changes of one round of the recording.
void change_board(Board& board, int round)
{
    for (Cell& cell : board.cells) {
        const int i = cell.index();
        if (i % 5 != round)
            continue;
        cell.changed = true;
        cell.troops += 1.5 * round;
        cell.owner = (cell.owner + 2) % 7 - 1;
        cell.vectors[round % 6] = !cell.vectors[round % 6];
    }
}

// Where the first difference is, for a readable failure.
std::size_t first_difference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return at;
}

}  // namespace

TEST(Recorded_exchange, BackConnectionBytesAreUnchanged)
{
    auto board = std::make_unique<Board>();
    board->explore = true;
    board->hide_enemy_vectors = true;
    fill_board(*board);
    std::string written = board->encode_board();
    change_board(*board, 1);
    written += board->encode_changes();
    board->clear_changes();
    written += board->encode_changes();
    change_board(*board, 3);
    written += board->encode_changes();
    board->clear_changes();
    written += protocol::encode_shut_down();

    const std::string old = recorded("back_connection.bin");
    ASSERT_EQ(written.size(), old.size());
    EXPECT_TRUE(written == old) << "first difference at byte " << first_difference(written, old);

    // And read back: a whole board, three updates, shut-down.
    protocol::Board_message_decoder decoder;
    std::string_view rest = old;
    std::vector<protocol::Board_message> messages;
    while (!rest.empty()) {
        const protocol::Decode_result result = decoder.decode(rest);
        ASSERT_NE(result.status, protocol::Decode_status::malformed);
        rest.remove_prefix(result.consumed);
        if (result.status == protocol::Decode_status::message)
            messages.push_back(decoder.message());
        else
            ASSERT_TRUE(rest.empty());
    }
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].kind, protocol::Board_message::Kind::new_board);
    EXPECT_EQ(messages[0].header, (protocol::Board_header{true, true}));
    ASSERT_EQ(messages[0].records.size(), static_cast<std::size_t>(cell_count));
    auto first = std::make_unique<Board>();
    fill_board(*first);
    for (int i = 0; i < cell_count; ++i)
        ASSERT_EQ(messages[0].records[i], record_of(first->cells[i])) << "cell " << i;
    EXPECT_EQ(messages[1].records.size(), 308u);
    EXPECT_EQ(messages[2].records.size(), 0u);
    EXPECT_EQ(messages[3].records.size(), 308u);
    EXPECT_EQ(messages[4].kind, protocol::Board_message::Kind::shut_down);
}

TEST(Recorded_exchange, APlayersViewWithoutFogWritesTheSameBytes)
{
    // The encoders above write the recording; a server's per-player view
    // of a game without explore and hidden vectors writes what they write.
    auto board = std::make_unique<Board>();
    board->explore = false;
    board->hide_enemy_vectors = false;
    fill_board(*board);
    Player_view view(2, Board_form::full);
    EXPECT_EQ(view.encode_board(*board), board->encode_board());
    for (int round : {1, 3}) {
        change_board(*board, round);
        EXPECT_EQ(view.encode_update(*board), board->encode_changes()) << "round " << round;
        board->clear_changes();
        EXPECT_EQ(view.encode_update(*board), board->encode_changes()) << "round " << round;
    }
}

TEST(Recorded_exchange, CommandConnectionBytesAreUnchanged)
{
    // The client's calls of the recording, as its window makes them.
    std::string written = protocol::encode_connect("tester", 40321);
    Point pointer;
    const auto click = [&](int button, std::int32_t x, std::int32_t y) {
        pointer = pointer_position(x, y);
        written += mouse_line(button, pointer);
    };
    const auto type = [&](std::uint32_t character) { written += key_line(key_code(character), pointer); };
    click(mouse_button_code(Mouse_button::left, false), 130, 250);
    click(mouse_button_code(Mouse_button::left, true), 5, 6);
    click(mouse_button_code(Mouse_button::right, false), 990, 680);
    type('A');
    type('f');
    type('s');
    type(13);
    pointer = pointer_position(-1, 70000);
    type('q');
    written += protocol::encode_disconnect();

    const std::string old = recorded("command_connection.txt");
    EXPECT_EQ(written, old);
    EXPECT_EQ(protocol::encode_connect_reply(2), recorded("connect_reply.txt"));

    protocol::Command_decoder decoder;
    std::string_view rest = old;
    std::vector<protocol::Command> commands;
    for (;;) {
        const protocol::Decode_result result = decoder.decode(rest);
        ASSERT_NE(result.status, protocol::Decode_status::malformed);
        rest.remove_prefix(result.consumed);
        if (result.status != protocol::Decode_status::message)
            break;
        commands.push_back(decoder.command());
    }
    ASSERT_EQ(commands.size(), 10u);
    EXPECT_EQ(commands[0].name, "tester");
    EXPECT_EQ(commands[0].port, 40321);
    EXPECT_EQ(commands[3].code, protocol::button_right);
    EXPECT_EQ(commands[4].code, protocol::key_attack);
    EXPECT_EQ(commands[5].code, protocol::key_fill);
    EXPECT_EQ(commands[6].code, protocol::key_scuttle);
    EXPECT_EQ(commands[9].kind, protocol::Command::Kind::disconnect);
}
