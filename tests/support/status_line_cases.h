#pragma once
// The status line's states, one table for both windows' tests: each row the
// state the line must reach, how a test's server brings the window there,
// and whether the player's side and counts and the game-over banner show.
// Window is the test's window over a scripted server, with connecting()
// (the link started, the command connection accepted), joined() (the reply
// to "connect" given with Window::side), play(lines before the board),
// on_connect(answer), server and side. What a joined window then shows is
// below the table. Test thread only.

#include "game/board.h"
#include "game/cell.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace hexmarch::testing {

template <class Window>
struct Status_case {
    std::string state;
    std::function<void(Window&)> reach;
    bool joined;  // the side and the board's counts are shown
    bool banner;
};

template <class Window>
std::vector<Status_case<Window>> status_line_cases()
{
    using W = Window;
    return {
        // A server that takes the connection and never answers.
        {"Connecting ...", [](W& w) { w.connecting(); }, false, false},
        {"The server is full",
         [](W& w) {
             w.connecting();
             w.on_connect([&] {
                 EXPECT_EQ(w.server.word(), protocol::one_connection_word);
                 EXPECT_EQ(w.server.word(), protocol::compact_boards_word);
                 EXPECT_EQ(w.server.word(), protocol::seat_wanted_word);
                 EXPECT_EQ(w.server.word(), protocol::connect_word);
                 w.server.command.close_connection();
             });
         },
         false, false},
        {"Waiting for the host to press Start", [](W& w) { w.joined(); }, false, false},
        {"Running 0:00", [](W& w) { w.play(); }, true, false},
        {"Running 1:05", [](W& w) { w.play(protocol::encode_game_clock(65)); }, true, false},
        // No update for a while: a server that says nothing has stopped.
        {"Stopped at 0:00", [](W& w) { w.play(); }, true, false},
        {"Stopped at 0:00",
         [](W& w) {
             w.play();
             w.server.send(protocol::encode_game_stopped());
         },
         true, false},
        {"You are out, Stopped at 0:00",
         [](W& w) {
             w.play();
             w.server.send(protocol::encode_side_out(w.side));
         },
         true, false},
        {"Red wins",
         [](W& w) {
             w.play();
             w.server.send(protocol::encode_side_out(w.side) + protocol::encode_game_over(0));
         },
         true, true},
        {"The server ended the game",
         [](W& w) {
             w.play();
             w.server.send(protocol::encode_shut_down());
         },
         true, false},
        {"Connection lost",
         [](W& w) {
             w.play();
             w.server.back.close_connection();
         },
         true, false},
    };
}

// The board the test's server sends: nothing hidden, the side's one base
// of 55.5 troops.
inline void put_status_base(Board& source, std::int32_t side)
{
    source.explore = false;
    Cell& base = source.cell(20, 10);
    base.owner = side;
    base.is_base = 1;
    base.base_size = 100;
    base.troops = 55.5;
}

// The sides in play before the board, as our server names them to a new
// player: Red "bot-1", the side "Ann", and a side that has left.
inline std::string status_player_lines(std::int32_t side)
{
    return protocol::encode_player(0, "bot-1") + protocol::encode_player(side, "Ann") +
           protocol::encode_player(4, "connect") + protocol::encode_side_free(4);
}

// A joined window of side 2 (White) after those lines and that board.
struct Joined_status_texts {
    const char* server = "Server: 127.0.0.1";
    const char* side = "You are White";
    const char* cells = "Cells: 1 (0% of the land)";
    const char* troops = "Troops: 55";
    const char* players = "Players: 2";
    const char* players_tip = "Red: bot-1\nWhite: Ann";
};

}  // namespace hexmarch::testing
