// The real server with its window, on Qt's offscreen platform, in a
// network namespace of its own.

#include "tests/support/scripted_client.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace hexmarch::testing {
namespace {

TEST(Window_program, ServesClientsAndEndsOnATerminationSignalLikeExit)
{
    if (rerun_in_private_network())
        return;
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Child_process server({HEXMARCH_SERVER_BIN}, {"QT_QPA_PLATFORM=offscreen"});
        Scripted_client first(protocol::game_port);
        Scripted_client second(protocol::game_port);
        ASSERT_EQ(first.join(), 0);
        ASSERT_EQ(second.join(), 1);
        // The server records a back connection a moment after the client has
        // accepted it, and without a console nothing outside shows when.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.send_signal(signal);
        for (Scripted_client* client : {&first, &second}) {
            EXPECT_EQ(client->next_word(), protocol::shut_down_word);
            EXPECT_EQ(client->next_word(), closed_word);
        }
        EXPECT_EQ(server.wait(), 0);
    }
}

TEST(Window_program, PortInUseShowsTheErrorAndEndsWithStatus1OnceItIsClosed)
{
    if (rerun_in_private_network())
        return;
    Child_process first({HEXMARCH_SERVER_BIN, "--console"});
    Scripted_client client(3333);
    ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(first.wait_for_line("players 1"));

    Child_process second({HEXMARCH_SERVER_BIN}, {"QT_QPA_PLATFORM=offscreen"});
    // The error box waits for the operator; no panel runs meanwhile.
    EXPECT_EQ(second.wait(std::chrono::milliseconds(700)), std::nullopt);
    Scripted_client newcomer(3333);
    EXPECT_EQ(newcomer.join(), 1) << "the first server still takes the newcomers";
    // Closing the box (here: the termination signal closes every window).
    second.send_signal(SIGTERM);
    EXPECT_EQ(second.wait(), 1);

    first.write("exit\n");
    EXPECT_TRUE(client.wait_for("shut-down"));
    EXPECT_EQ(first.wait(), 0);
}

}  // namespace
}  // namespace hexmarch::testing
