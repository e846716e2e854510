// What strangers can do to the server from outside, and that none of it
// holds, steers or breaks a game.

#include "tests/support/server_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace hexmarch::testing {
namespace {

using Hostile_peers = Server_test;
using namespace std::chrono_literals;

#ifndef _WIN32
// Descriptor limits and dup are this platform's own.
// Takes every free descriptor of the process while it lives, under a lower
// soft limit so that few are needed; gives them all back when it goes.
class All_descriptors_taken {
public:
    All_descriptors_taken()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lower = saved;
        lower.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 2048);
        ::setrlimit(RLIMIT_NOFILE, &lower);
        for (int handle; (handle = ::dup(0)) >= 0;)
            taken.push_back(handle);
    }
    ~All_descriptors_taken()
    {
        for (int handle : taken)
            ::close(handle);
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }

private:
    rlimit saved{};
    std::vector<int> taken;
};

TEST_F(Hostile_peers, ListenerOutOfDescriptorsKeepsRetryingAndReportsAtALimitedRate)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' checks open pipes of their own, and fail falsely when
    // no descriptor is left; the build without them runs this.
    GTEST_SKIP() << "needs every descriptor of the process";
#endif
    // Made before the descriptors run out; it connects while they are out.
    const int waiting = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(waiting, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    {
        All_descriptors_taken exhausted;
        ASSERT_EQ(::connect(waiting, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Every accept fails for longer than a listener that counts its
        // failures would bear.
        std::this_thread::sleep_for(3s);
    }
    // The waiting connection is accepted as soon as a descriptor is free,
    // and the listener takes newcomers as before.
    auto newcomer = joined_client(1);
    EXPECT_TRUE(server->inspect([](Board&, const auto& slots) { return slots[0].in_use; }));
    ::close(waiting);

    const auto reports = boxes.all();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.front().find("Unable to accept connection"), std::string::npos) << reports.front();
    // About one a second (and a line saying how many were left out), not
    // one per failed accept.
    EXPECT_LE(reports.size(), 8u);
}

#endif

TEST_F(Hostile_peers, ManyFailingPeersCostALineASecondNotALineEach)
{
    const auto start = std::chrono::steady_clock::now();
    int failed = 0;
    // Each names a back connection port that nobody can reach, and its
    // handler fails with the same report.
    while (std::chrono::steady_clock::now() - start < 800ms) {
        Scripted_client peer(port());
        peer.send("connect peer 0\n");
        ASSERT_TRUE(peer.read_reply());
        ASSERT_TRUE(peer.command_closed_by_server());
        ++failed;
    }
    ASSERT_GE(failed, 20);
    ASSERT_TRUE(slot_freed(0));
    const auto reports = boxes.all();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.front().find("Unable to make connection"), std::string::npos) << reports.front();
    EXPECT_LE(reports.size(), 2u) << failed << " failing peers";
}

}  // namespace
}  // namespace hexmarch::testing
