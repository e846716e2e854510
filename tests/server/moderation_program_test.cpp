// The operator's moderation on the real console server, in a network
// namespace of its own: bans that hold across a restart, kicking, the
// host's messages, and the rate limit on a client's commands.

#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/scripted_client.h"
#include "tests/support/temp_folder.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <regex>
#include <thread>

namespace hexmarch::testing {
namespace {

using namespace std::chrono_literals;

Child_process console_server(std::vector<std::string> options = {})
{
    std::vector<std::string> argv{HEXMARCH_SERVER_BIN, "--console"};
    argv.insert(argv.end(), options.begin(), options.end());
    return Child_process(argv);
}

// A client of a banned address is let in and closed at once, before any
// reply: it never gets a slot.
bool refused_at_accept()
{
    Scripted_client client(protocol::game_port);
    client.send(protocol::encode_connect("banned", 0));
    // A server that let it in would answer with a side first.
    return !client.read_reply(5s) && client.command_closed_by_server(1s);
}

// Reads lines until each of wanted has come, in any order.
bool wait_for_lines(Child_process& program, std::vector<std::string> wanted)
{
    while (!wanted.empty()) {
        const auto line = program.read_line();
        if (!line)
            return false;
        std::erase(wanted, *line);
    }
    return true;
}

TEST(Moderation_program, BansHoldAcrossARestartUntilUnbanned)
{
    if (rerun_in_private_network())
        return;
    const Temp_folder folder;
    const std::vector<std::string> options{"--bans-file", folder.path("bans")};
    {
        auto server = console_server(options);
        Scripted_client player(protocol::game_port);
        ASSERT_EQ(player.join("Ann"), 0);
        ASSERT_TRUE(server.wait_for_line("players 1"));
        server.write("ban 127.0.0.1\n");
        // Who is there from that address goes too, in whichever order the
        // loop and the console say so.
        EXPECT_TRUE(wait_for_lines(server, {"banned 127.0.0.1 for good", "players 0"}));
        EXPECT_TRUE(player.command_closed_by_server());
        EXPECT_TRUE(refused_at_accept());
        server.write("ban 192.0.2.7 30\nbans\n");
        EXPECT_TRUE(server.wait_for_line("listed 2"));
        server.write("exit\n");
        EXPECT_EQ(server.wait(), 0);
        // Refusals are logged with the peer, at a bounded rate.
        EXPECT_NE(server.error_output().find("Z game 1 peer 127.0.0.1: banned, refused"), std::string::npos)
            << server.error_output();
    }
    auto again = console_server(options);
    EXPECT_TRUE(refused_at_accept());
    again.write("bans\n");
    const auto first = again.read_line();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "ban 127.0.0.1 never");
    const auto second = again.read_line();
    ASSERT_TRUE(second);
    EXPECT_TRUE(std::regex_match(*second, std::regex(R"(ban 192\.0\.2\.7 \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << *second;
    again.write("unban 127.0.0.1\n");
    EXPECT_TRUE(again.wait_for_line("unbanned 127.0.0.1"));
    Scripted_client welcome(protocol::game_port);
    EXPECT_EQ(welcome.join("Ann"), 0);
    EXPECT_TRUE(again.wait_for_line("players 1"));
    again.write("exit\n");
    EXPECT_EQ(again.wait(), 0);
}

TEST(Moderation_program, PlayersKickAndTheHostsMessage)
{
    if (rerun_in_private_network())
        return;
    auto server = console_server();
    Scripted_client ann(protocol::game_port);
    ASSERT_EQ(ann.join("Ann"), 0);
    ASSERT_TRUE(server.wait_for_line("players 1"));
    Scripted_client bob(protocol::game_port);
    ASSERT_EQ(bob.join("Bob"), 1);
    ASSERT_TRUE(server.wait_for_line("players 2"));

    server.write("games\nplayers\n");
    EXPECT_TRUE(server.wait_for_line("game 1 players 2 status Stopped"));
    const std::regex player(R"(player 1 ([01]) (Ann|Bob) 127\.0\.0\.1:\d+)");
    for (int line = 0; line < 2; ++line) {
        const auto got = server.read_line();
        ASSERT_TRUE(got);
        EXPECT_TRUE(std::regex_match(*got, player)) << *got;
    }
    EXPECT_TRUE(server.wait_for_line("listed 2"));

    server.write("say Welcome, shut-down at 6\n");
    EXPECT_TRUE(server.wait_for_line("said Welcome, shut-down at 6"));
    for (Scripted_client* client : {&ann, &bob})
        EXPECT_TRUE(client->wait_for_extension("say Welcome, \"shut-down\" at 6"));

    server.write("kick 1 0\n");
    EXPECT_TRUE(wait_for_lines(server, {"kicked 1 0", "players 1"}));
    EXPECT_TRUE(ann.command_closed_by_server());
    server.write("kick 1 0\nkick 2 1\nsay \x01\n");
    server.write("exit\n");
    EXPECT_TRUE(bob.wait_for(protocol::shut_down_word));
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(server.error_output(),
              "hexmarch-server: kick: nobody holds side 0 of game 1\n"
              "hexmarch-server: kick: there is no game 2\n"
              "hexmarch-server: say: nothing to say (printable ASCII only)\n");
}

// The body of GET /metrics on loopback.
std::string metrics_page(int port)
{
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    asio::write(socket, asio::buffer(std::string("GET /metrics HTTP/1.0\r\n\r\n")));
    std::string answer;
    std::error_code error;
    asio::read(socket, asio::dynamic_buffer(answer), error);
    return answer;
}

long figure(const std::string& page, const std::string& name)
{
    const auto at = page.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::stol(page.substr(at + name.size() + 2));
}

TEST(Moderation_program, AFloodOfCommandsIsCutToTheRateWithoutAStall)
{
    if (rerun_in_private_network())
        return;
    auto server = console_server({"--command-rate", "50", "--metrics", "9333"});
    Scripted_client flooder(protocol::game_port);
    ASSERT_EQ(flooder.join("flood"), 0);
    ASSERT_TRUE(server.wait_for_line("players 1"));
    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    ASSERT_EQ(flooder.next_word(), protocol::new_board_word);

    constexpr int sent = 5000;
    std::string flood;
    for (int i = 0; i < sent; ++i)
        flood += protocol::encode_mouse(1, 10 + i % 100, 10);
    flooder.send(flood);
    // The connection stays and is served: updates keep coming, and its
    // "disconnect", which the rate does not hold back, is answered.
    EXPECT_EQ(flooder.wait_for(protocol::update_board_word)->word, protocol::update_board_word);
    std::string page;
    for (const auto give_up = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < give_up && figure(page, "hexmarch_received_messages_total") < sent + 1;
         std::this_thread::sleep_for(50ms))
        page = metrics_page(9333);
    EXPECT_EQ(figure(page, "hexmarch_received_messages_total"), sent + 1);
    // Two seconds' worth pass at once, and a little more while they came.
    const long dropped = figure(page, "hexmarch_dropped_commands_total");
    EXPECT_GE(dropped, sent - 200);
    EXPECT_LE(dropped, sent - 100);
    EXPECT_EQ(figure(page, "hexmarch_peer_faults_total{kind=\"command_rate\"}"), dropped);
    flooder.send(protocol::encode_disconnect());
    EXPECT_TRUE(flooder.wait_for(protocol::shut_down_word));
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
    // One report for the flood, not one a command.
    const std::string errors = server.error_output();
    EXPECT_NE(errors.find("peer 127.0.0.1:"), std::string::npos) << errors;
    EXPECT_LE(std::count(errors.begin(), errors.end(), '\n'), 3) << errors;
}

}  // namespace
}  // namespace hexmarch::testing
