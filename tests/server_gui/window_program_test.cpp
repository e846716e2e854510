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

}  // namespace
}  // namespace hexmarch::testing
