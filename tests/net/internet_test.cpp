// Games across the test internet of tests/net/topology.sh: a player at home
// behind an address-translating router joins on one connection, beside a
// player on the open network whose client knows no extension; players in
// two different homes play each other with no port opened there; our client
// joins a server that knows none; a server that vanishes without a word is
// noticed on both sides and the player is told; the Windows computer player
// at home joins the Windows server (both under Wine) on one connection.

#include "client/client.h"
#include "game/board.h"
#include "tests/support/scripted_server.h"
#include "tests/support/scripted_client.h"
#include "tests/support/child_process.h"
#include "tests/support/joined_player.h"
#include "tests/support/topology.h"
#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace hexmarch::testing {
namespace {

constexpr std::int32_t port = 3333;

Child_process start_server(std::vector<std::string> options = {})
{
    std::vector<std::string> command{HEXMARCH_SERVER_BIN, "--console"};
    command.insert(command.end(), options.begin(), options.end());
    return Child_process(on_host("server", command));
}

TEST(Internet, AtHomeBehindARouterAPlayerJoinsOnOneConnectionBesideAnOldClient)
{
    if (rerun_on_host("home"))
        return;
    Child_process server = start_server();
    Player home;
    home.join();
    EXPECT_TRUE(home.client.on_one_connection());
    EXPECT_EQ(home.client.board.own_side, 0);
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();

    // On the open network, a client that knows nothing of the extension
    // joins the old way: the server connects back to it.
    std::unique_ptr<Scripted_client> open;
    std::thread([&] {
        enter_host("open");
        open = std::make_unique<Scripted_client>("server", port);
        EXPECT_EQ(open->join("open"), 1);
    }).join();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->back_connection_peer(), net_address("SERVER4"));
    ASSERT_TRUE(server.wait_for_line("players 2"));

    server.write("explore off\nstart\n");
    ASSERT_TRUE(eventually([&] { return home.window.repaint_posts() == 1; }));
    const auto board = open->wait_for(protocol::new_board_word);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->cells.size(), 1540u);

    // An order from home reaches the board and comes back.
    const std::optional<Point> base = home.own_base();
    ASSERT_TRUE(base);
    home.client.send_mouse(protocol::button_right, base->x + 8, base->y);
    EXPECT_TRUE(eventually([&] { return home.vector_east_at(*base); }, std::chrono::seconds(3)));

    // Updates arrive at every tick, at home and on the open network alike:
    // five in two seconds.
    while (open->next_message(std::chrono::milliseconds(0))) {
    }
    const int passes = home.drawn.pass_count();
    const auto from = std::chrono::steady_clock::now();
    const auto until = from + std::chrono::seconds(2);
    std::this_thread::sleep_until(until);
    const int home_updates = home.drawn.pass_count() - passes;
    int updates = 0;
    while (const auto message = open->next_message(std::chrono::milliseconds(0)))
        updates += message->word == protocol::update_board_word && message->arrival <= until;
    EXPECT_GE(updates, 4);
    EXPECT_LE(updates, 6);
    EXPECT_GE(home_updates, 4);
    EXPECT_LE(home_updates, 6);

    home.client.stop_server_link();
    EXPECT_TRUE(server.wait_for_line("players 1"));
    open->send(protocol::encode_disconnect());
    EXPECT_TRUE(open->wait_for(protocol::shut_down_word));
    EXPECT_TRUE(server.wait_for_line("players 0"));
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(server.error_output(), "");
    EXPECT_TRUE(home.boxes.shown().empty());
}

TEST(Internet, TwoPlayersInDifferentHomesPlayWithNoPortOpenedOnTheirSide)
{
    if (rerun_on_host("home"))
        return;
    Child_process server = start_server();
    Player home;
    home.join();
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();

    // The second player's client, its listener and its threads all live in
    // the other home: they are made on a thread that entered it.
    std::unique_ptr<Player> other;
    std::thread([&] {
        enter_host("home2");
        other = std::make_unique<Player>();
        other->join();
    }).join();
    ASSERT_TRUE(other);
    ASSERT_TRUE(server.wait_for_line("players 2"));
    EXPECT_TRUE(home.client.on_one_connection());
    EXPECT_TRUE(other->client.on_one_connection());
    EXPECT_NE(home.client.board.own_side, other->client.board.own_side);

    server.write("explore off\nstart\n");
    ASSERT_TRUE(eventually([&] { return home.window.repaint_posts() == 1; }));
    ASSERT_TRUE(eventually([&] { return other->window.repaint_posts() == 1; }));

    // Each one's order reaches the board and comes back to it.
    for (Player* player : {&home, other.get()}) {
        const std::optional<Point> base = player->own_base();
        ASSERT_TRUE(base);
        player->client.send_mouse(protocol::button_right, base->x + 8, base->y);
        EXPECT_TRUE(eventually([&] { return player->vector_east_at(*base); }, std::chrono::seconds(3)));
    }

    other->client.stop_server_link();
    home.client.stop_server_link();
    EXPECT_TRUE(server.wait_for_line("players 0"));
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(server.error_output(), "");
    EXPECT_TRUE(home.boxes.shown().empty());
    EXPECT_TRUE(other->boxes.shown().empty());
}

TEST(Internet, OurClientJoinsAServerThatKnowsNoExtension)
{
    if (rerun_on_host("open"))
        return;
    // The scripted server lives on the server host; it skips the request,
    // answers with the side alone and connects back.
    std::unique_ptr<Scripted_server> server;
    std::thread([&] {
        enter_host("server");
        server = std::make_unique<Scripted_server>();
    }).join();
    Player open(server->port());
    Client& client = open.client;
    std::thread answering([&] {
        enter_host("server");
        server->accept_client();
        server->answer_connect(2);
    });
    open.join();
    answering.join();
    EXPECT_FALSE(client.on_one_connection());
    EXPECT_EQ(client.board.own_side, 2);

    Board source;
    source.cell(4, 2).owner = 2;
    server->send_board(source);
    ASSERT_TRUE(eventually([&] { return open.window.repaint_posts() == 1; }));
    server->send(protocol::encode_shut_down());
    EXPECT_TRUE(eventually([&] { return client.server_link_ended(); }));
    EXPECT_TRUE(open.boxes.shown().empty());
}

TEST(Internet, AServerThatVanishesWithoutAWordIsNoticedOnBothSidesAndThePlayerIsTold)
{
    if (rerun_on_host("home"))
        return;
    // With no seat held, the client does not come back and the side frees.
    Child_process server = start_server({"--seat-grace-seconds", "0"});
    Player home;
    home.join();
    ASSERT_TRUE(server.wait_for_line("players 1")) << server.error_output();
    server.write("start\n");
    ASSERT_TRUE(eventually([&] { return home.window.repaint_posts() == 1; }));

    // The home router forgets the connection: from now on nothing passes,
    // and neither side hears a word.
    Child_process cut(on_host("router", {system_program("nft"), "insert", "rule", "ip", "home_router", "pass", "drop"}));
    ASSERT_EQ(cut.wait(), 0) << cut.error_output();
    const auto cut_at = std::chrono::steady_clock::now();

    ASSERT_TRUE(eventually([&] { return home.client.server_link_ended(); }, std::chrono::seconds(40)));
    const auto client_noticed = std::chrono::steady_clock::now() - cut_at;
    EXPECT_TRUE(server.wait_for_line("players 0", std::chrono::seconds(40)));
    const auto server_noticed = std::chrono::steady_clock::now() - cut_at;
    std::printf("a vanished peer noticed after %.1f s by the client, %.1f s by the server\n",
                std::chrono::duration<double>(client_noticed).count(),
                std::chrono::duration<double>(server_noticed).count());
    EXPECT_LT(client_noticed, std::chrono::seconds(25));
    EXPECT_LT(server_noticed, std::chrono::seconds(25));

    const auto shown = home.boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Lost socket IO stream"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("The server has stopped answering"), std::string::npos) << shown[0];
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

TEST(Internet, AtHomeBehindARouterTheWindowsComputerPlayerJoinsTheWindowsServerOnOneConnection)
{
    if (windows_build().empty())
        GTEST_SKIP() << "no Windows build (HEXMARCH_WINDOWS_BUILD, see test-windows.sh)";
    if (rerun_on_host("open"))
        return;
    Wine on_server("server");
    Wine at_home("home");
    auto server = on_server.start("server/hexmarch-server.com", {"--console"});
    server->write("explore off\n");
    Player open;
    open.join(std::chrono::seconds(40));
    ASSERT_TRUE(wait_for_windows_line(*server, "players 1", std::chrono::seconds(10))) << server->error_output();

    // The router lets nothing in: the computer player plays only if the
    // server grants it one connection.
    auto bot = at_home.start("bot/hexmarch-bot.exe", {"--name", "Winbot", "server"});
    ASSERT_TRUE(wait_for_windows_line(*server, "players 2", std::chrono::seconds(40))) << bot->error_output();
    server->write("start\n");
    ASSERT_TRUE(eventually([&] { return open.window.repaint_posts() >= 1; }, std::chrono::seconds(10)));

    // It spreads from its base only on the updates it gets.
    const auto bot_cells = [&] {
        std::lock_guard guard(open.client.board.cells_lock);
        int count = 0;
        for (const Cell& c : open.client.board.cells)
            count += c.owner >= 0 && c.owner != open.client.board.own_side ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(eventually([&] { return bot_cells() > 4; }, std::chrono::seconds(20)))
        << bot_cells() << " cells of the computer player";

    // Wine turns the interrupt into the console's Ctrl+C, which the player
    // answers with "disconnect" before it ends.
    bot->send_signal(SIGINT);
    EXPECT_EQ(bot->wait(std::chrono::seconds(10)), 0) << bot->error_output();
    EXPECT_TRUE(wait_for_windows_line(*server, "players 1", std::chrono::seconds(10)));
    open.client.stop_server_link();
    EXPECT_TRUE(wait_for_windows_line(*server, "players 0", std::chrono::seconds(10)));
    server->write("exit\n");
    EXPECT_EQ(server->wait(std::chrono::seconds(10)), 0);
    EXPECT_TRUE(open.boxes.shown().empty());
}

}  // namespace
}  // namespace hexmarch::testing
