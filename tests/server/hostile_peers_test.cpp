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

// A server whose limits for silent connections are short enough to test.
class Silent_connections : public Server_test {
protected:
    void restart(int connect_limit_ms, int takeover_after_ms)
    {
        server.reset();
        server = std::make_unique<Server>(random, Server_settings{.port = 0,
                                                                  .run_update_loop = false,
                                                                  .connect_limit_ms = connect_limit_ms,
                                                                  .takeover_after_ms = takeover_after_ms});
        server->open(view);
    }

    // Opens a connection that never says anything, and waits for its slot.
    std::unique_ptr<Scripted_client> silent_client(int expected_slot)
    {
        auto client = std::make_unique<Scripted_client>(port());
        EXPECT_TRUE(eventually([&] {
            return server->inspect([&](Board&, const auto& table) { return table[expected_slot].in_use; });
        }));
        return client;
    }
};

TEST_F(Silent_connections, AreClosedAfterTheLimitWhileAClientThatSpokeKeepsItsSlot)
{
    restart(300, 60000);
    auto player = joined_client(0);
    std::vector<std::unique_ptr<Scripted_client>> silent;
    for (int slot = 1; slot < slot_count; ++slot)
        silent.push_back(silent_client(slot));
    for (auto& client : silent)
        EXPECT_TRUE(client->command_closed_by_server(3s));
    for (int slot = 1; slot < slot_count; ++slot)
        EXPECT_TRUE(slot_freed(slot)) << slot;
    EXPECT_TRUE(server->inspect([](Board&, const auto& table) { return table[0].counted; }));
    EXPECT_EQ(server->player_count(), 1);
    // The slots serve newcomers again.
    auto next = joined_client(1);
}

TEST_F(Silent_connections, NewcomerTakesTheSlotOfTheOneSilentLongest)
{
    restart(60000, 300);
    std::vector<std::unique_ptr<Scripted_client>> silent;
    for (int slot = 0; slot < slot_count; ++slot)
        silent.push_back(silent_client(slot));
    // Silent for less than the takeover time: they may be clients whose
    // "connect" is on its way, so a newcomer finds the server full.
    Scripted_client early(port());
    EXPECT_TRUE(early.command_closed_by_server());
    EXPECT_FALSE(silent[0]->command_closed_by_server(50ms));

    std::this_thread::sleep_for(350ms);
    auto first = joined_client(0);
    EXPECT_TRUE(silent[0]->command_closed_by_server());
    auto second = joined_client(1);
    EXPECT_TRUE(silent[1]->command_closed_by_server());
    EXPECT_FALSE(silent[2]->command_closed_by_server(100ms));
    EXPECT_EQ(server->player_count(), 2);
}

TEST_F(Silent_connections, ClientsThatSaidConnectAreNeverTakenOver)
{
    restart(60000, 0);
    // Even with no grace at all, none of them is taken for a silent one
    // once it has said "connect".
    std::vector<std::unique_ptr<Scripted_client>> six;
    for (int slot = 0; slot < slot_count; ++slot)
        six.push_back(joined_client(slot));
    Scripted_client seventh(port());
    EXPECT_TRUE(seventh.command_closed_by_server());
    EXPECT_EQ(server->player_count(), slot_count);
}

TEST_F(Hostile_peers, BackConnectionToTheServersOwnListenerIsRefused)
{
    Scripted_client peer(port());
    peer.send("connect x " + std::to_string(port()) + "\n");
    ASSERT_TRUE(peer.read_reply());
    // Refused like a back connection that failed: the peer is let go and
    // holds one slot at most, for as long as its handler ran.
    EXPECT_TRUE(peer.command_closed_by_server());
    EXPECT_TRUE(slot_freed(0));
    EXPECT_TRUE(boxes.saw("Back connection would reach this server"));
    EXPECT_FALSE(server->inspect([](Board&, const auto& table) { return table[1].in_use; }));
    EXPECT_EQ(server->player_count(), 0);
}

}  // namespace
}  // namespace hexmarch::testing
