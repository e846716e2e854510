// The real window coming back to its seat: its server (played by the test)
// gives it a token, then goes without a word during a game; the status line
// counts down to the next try, the window shows no box, claims its seat
// with the token on a new connection and plays on as the same side.

#include "client/client.h"
#include "client/qt/main_window.h"
#include "client/qt/status_line.h"
#include "tests/client_gui/window_on_server.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <string>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

std::string state_part(const Main_window& window)
{
    auto* label = window.status_line()->findChild<QLabel*>("state");
    return label == nullptr || label->isHidden() ? std::string() : label->text().toStdString();
}

TEST(Seat_return_window, TheStatusLineCountsDownAndTheWindowClaimsItsSeatWithTheToken)
{
    Window_on_server w;
    constexpr std::int32_t side = 2;
    Board source;
    source.explore = false;
    Cell& base = source.cell(20, 10);
    base.owner = side;
    base.is_base = 1;
    base.base_size = 100;
    base.troops = 55.5;
    w.join(side);
    const std::string token = "00112233445566778899aabbccddeeff";
    w.server.send(protocol::encode_seat_token(token, 60));
    w.server.send_board(source);
    source.clear_changes();
    w.server.send_changes(source);
    ASSERT_TRUE(pump_until([&] { return state_part(*w.window).starts_with("Running"); }));

    // The server goes.
    w.server.back.close_connection();
    w.server.command.close_connection();
    ASSERT_TRUE(pump_until([&] { return state_part(*w.window) == "Reconnecting in 1 s ..."; }))
        << state_part(*w.window);

    // The new connection claims the seat before "connect"; the answer and a
    // whole board bring the window back.
    w.on_connect([&] {
        w.server.accept_client();
        w.server.command.clear();
        EXPECT_EQ(w.server.word(), protocol::one_connection_word);
        EXPECT_EQ(w.server.word(), protocol::compact_boards_word);
        EXPECT_EQ(w.server.word(), protocol::seat_claim_word);
        EXPECT_EQ(w.server.word(), token);
        w.server.answer_connect(side);
    });
    w.server.send(protocol::encode_game_clock(30));
    w.server.send_board(source);
    ASSERT_TRUE(pump_until([&] { return state_part(*w.window).starts_with("Running 0:3"); })) << state_part(*w.window);
    EXPECT_EQ(w.client->board.own_side, side);
    EXPECT_FALSE(w.client->server_link_ended());
    EXPECT_TRUE(w.boxes.shown().empty());

    // Orders go out on the new connection.
    const Point at = source.cell(20, 10).centre();
    w.client->send_mouse(protocol::button_right, at.x + 8, at.y);
    EXPECT_EQ(w.server.command_line(), protocol::encode_mouse(protocol::button_right, at.x + 8, at.y));
}

}  // namespace
