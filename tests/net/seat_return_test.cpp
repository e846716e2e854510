// Coming back to a seat across the test internet: the home router drops
// everything for 20 s while a game runs; the player at home (our client)
// and the computer player program beside it come back by themselves to the
// same sides, the player with its cells, and play on, while the computer
// holds the sides on the server and the other player sees it do so. The
// seat tokens stay out of the server's log.

#include "bot/commands.h"
#include "client/game_status.h"
#include "tests/support/child_process.h"
#include "tests/support/joined_player.h"
#include "tests/support/scripted_client.h"
#include "tests/support/temp_folder.h"
#include "tests/support/topology.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

namespace hexmarch::testing {
namespace {

using namespace std::chrono_literals;

// The home router forwards nothing either way until the cut ends.
void cut_home_router()
{
    Child_process cut(on_host("router", {system_program("nft"), "-f", "-"}));
    cut.write("table ip cut {\n chain everything {\n  type filter hook forward priority -10; policy drop;\n }\n}\n");
    cut.close_input();
    ASSERT_EQ(cut.wait(), 0) << cut.error_output();
}

void mend_home_router()
{
    Child_process mend(on_host("router", {system_program("nft"), "delete", "table", "ip", "cut"}));
    ASSERT_EQ(mend.wait(), 0) << mend.error_output();
}

int cells_of(const Client& client, int side) { return count_side(client.board, side).cells; }

// What the window does on each connect the link reports: join.
class Rejoiner {
public:
    explicit Rejoiner(Player& player)
        : thread([&player, this] {
              int joined = player.window.connect_posts();
              while (!done) {
                  if (player.window.connect_posts() > joined) {
                      ++joined;
                      player.client.send_connect();
                  }
                  std::this_thread::sleep_for(20ms);
              }
          })
    {
    }
    ~Rejoiner()
    {
        done = true;
        thread.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

TEST(Seat_return, CutForTwentySecondsThePlayerComesBackToItsSideWhileTheComputerHoldsIt)
{
    if (rerun_on_host("home"))
        return;
    Child_process server(
        on_host("server", {HEXMARCH_SERVER_BIN, "--console", "--seat-grace-seconds", "60", "--held-side", "Normal"}));
    Player home;
    home.join();
    ASSERT_EQ(home.client.board.own_side, 0);
    Rejoiner rejoins(home);
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();
    Child_process bot({HEXMARCH_BOT_BIN, "--level", "1", "--name", "Robo", "server"});
    ASSERT_TRUE(server.wait_for_line("players 2")) << server.error_output();
    std::unique_ptr<Player> open;
    std::thread([&] {
        enter_host("open");
        open = std::make_unique<Player>();
        open->join();
    }).join();
    ASSERT_TRUE(open);
    ASSERT_EQ(open->client.board.own_side, 2);
    ASSERT_TRUE(server.wait_for_line("players 3")) << server.error_output();
    server.write("explore off\nstart\n");
    ASSERT_TRUE(eventually([&] { return home.window.repaint_posts() == 1 && open->window.repaint_posts() == 1; }));

    // Home orders its base's troops east: its cells spread.
    const std::optional<Point> base = home.own_base();
    ASSERT_TRUE(base);
    home.client.send_mouse(protocol::button_right, base->x + 8, base->y);
    ASSERT_TRUE(eventually([&] { return cells_of(open->client, 0) > 1; }, 10s));

    cut_home_router();
    const auto cut_at = std::chrono::steady_clock::now();
    // The server notices first and the computer takes the side over; the
    // other player is told, and sees its cells change.
    ASSERT_TRUE(eventually(
        [&] {
            const auto facts = open->client.status.facts();
            return facts.held_by_computer[0] && facts.held_by_computer[1];
        },
        25s));
    const int held_with = cells_of(open->client, 0);
    bool said_reconnecting = false;
    const bool changed = eventually(
        [&] {
            const auto facts = home.client.status.facts();
            const auto texts = status_texts(facts, {}, "server", Status_clock::now());
            said_reconnecting = said_reconnecting || texts.state.starts_with("Reconnecting");
            return cells_of(open->client, 0) != held_with && said_reconnecting;
        },
        25s);
    EXPECT_TRUE(changed) << "cells " << held_with << " -> " << cells_of(open->client, 0);
    std::this_thread::sleep_until(cut_at + 20s);
    const auto texts = status_texts(open->client.status.facts(), {}, "server", Status_clock::now());
    EXPECT_NE(texts.state.find("Red held by the computer, Magenta held by the computer"), std::string::npos)
        << texts.state;
    mend_home_router();

    // Home comes back by itself (its next try is at most 8 s away), to the
    // same side, with the board as it stands.
    ASSERT_TRUE(eventually(
        [&] {
            const auto facts = home.client.status.facts();
            return facts.link == Link_state::joined && facts.returning_in < 0 && home.client.side_known();
        },
        30s));
    std::printf("back in its seat %.1f s after the cut ended\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - cut_at - 20s).count());
    EXPECT_EQ(home.client.board.own_side, 0);
    EXPECT_TRUE(eventually([&] { return !open->client.status.facts().held[0]; }));
    // The computer player is back in its seat too, under its name.
    EXPECT_TRUE(eventually([&] { return !open->client.status.facts().held[1]; }, 30s));
    EXPECT_EQ(open->client.status.facts().names[1], "Robo");
    EXPECT_TRUE(eventually([&] { return cells_of(home.client, 0) == cells_of(open->client, 0); }, 5s))
        << cells_of(home.client, 0) << " at home, " << cells_of(open->client, 0) << " seen from outside";
    EXPECT_FALSE(home.client.server_link_ended());
    EXPECT_TRUE(home.boxes.shown().empty());

    // It plays on: a new order acts.
    const std::optional<Point> again = home.own_base();
    ASSERT_TRUE(again);
    const Point west = home.client.board.cell_at_pixel(again->x, again->y) != nullptr
                           ? pixel_toward(*home.client.board.cell_at_pixel(again->x, again->y), 3)
                           : *again;
    home.client.send_mouse(protocol::button_right, west.x, west.y);
    EXPECT_TRUE(eventually(
        [&] {
            std::lock_guard guard(home.client.board.cells_lock);
            for (const Cell& c : home.client.board.cells)
                if (c.centre() == *again)
                    return c.vectors == std::array<bool, 6>{false, false, false, true, false, false};
            return false;
        },
        5s));

    // Nobody was counted out meanwhile, and the computer player leaves at
    // the end as ever.
    std::string output;
    while (auto line = server.read_line(100ms))
        output += *line + "\n";
    EXPECT_EQ(output.find("players 2"), std::string::npos) << output;
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(bot.wait(), 0) << bot.error_output();
}

// The token of the seat-token line, or "" when the client heard none.
std::string token_heard(Scripted_client& client)
{
    for (auto line = client.next_extension(); line; line = client.next_extension()) {
        std::istringstream words(*line);
        std::string word, token;
        words >> word >> token;
        if (word == protocol::seat_token_word)
            return token;
    }
    return {};
}

TEST(Seat_return, TokensNeverReachTheLogAndAnExpiredOneIsAnOrdinaryJoin)
{
    if (rerun_on_host("open"))
        return;
    Temp_folder folder;
    const std::string log = folder.path("server.log");
    Child_process server(on_host("server", {HEXMARCH_SERVER_BIN, "--console", "--seat-grace-seconds", "1",
                                            "--log-file", log}));
    Scripted_client ann("server", protocol::game_port);
    ann.send(protocol::encode_seat_wanted());
    ASSERT_EQ(ann.join("ann"), 0);
    const std::string first = token_heard(ann);
    ASSERT_FALSE(first.empty());
    Scripted_client bob("server", protocol::game_port);
    ASSERT_EQ(bob.join("bob"), 1);
    server.write("start\n");
    ASSERT_TRUE(bob.wait_for(protocol::new_board_word));

    // A drop and a return with the token; then a drop that outlasts the
    // grace, after which the new token is an ordinary join.
    ann.break_command_connection();
    std::this_thread::sleep_for(300ms);
    Scripted_client back("server", protocol::game_port);
    back.send(protocol::encode_seat_claim(first));
    ASSERT_EQ(back.join("ann"), 0);
    const std::string second = token_heard(back);
    ASSERT_FALSE(second.empty());
    back.break_command_connection();
    EXPECT_TRUE(bob.wait_for_extension("side-free 0", 5s));
    Scripted_client carol("server", protocol::game_port);
    ASSERT_EQ(carol.join("carol"), 0);
    Scripted_client late("server", protocol::game_port);
    late.send(protocol::encode_seat_claim(second));
    EXPECT_EQ(late.join("ann"), 2);
    EXPECT_FALSE(token_heard(late).empty());

    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
    std::string everything = server.error_output();
    while (auto line = server.read_line(100ms))
        everything += *line + "\n";
    std::ifstream file(log);
    everything += std::string(std::istreambuf_iterator<char>(file), {});
    for (const std::string& token : {first, second}) {
        EXPECT_EQ(everything.find(token), std::string::npos);
        EXPECT_EQ(everything.find(token.substr(0, 8)), std::string::npos);
    }
}

}  // namespace
}  // namespace hexmarch::testing
