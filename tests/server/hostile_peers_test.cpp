// What strangers can do to the server from outside, and that none of it
// holds, steers or breaks a game.

#include "tests/server/board_messages.h"
#include "tests/support/server_fixture.h"

#include <gtest/gtest.h>

#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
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

class Hostile_peers : public Server_test {
protected:
    bool slot_freed_now(int slot)
    {
        return server->inspect([&](Board&, const auto& table) { return !table[slot].in_use; });
    }
};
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
    // fake_clock: silence is measured on a clock the test moves (advance).
    void restart(int connect_limit_ms, int takeover_after_ms, bool fake_clock = false)
    {
        server.reset();
        Server_settings settings{.port = 0,
                                 .run_update_loop = false,
                                 .connect_limit_ms = connect_limit_ms,
                                 .takeover_after_ms = takeover_after_ms};
        if (fake_clock)
            settings.silence_clock = [this] {
                return std::chrono::steady_clock::time_point(std::chrono::milliseconds(fake_ms.load()));
            };
        server = std::make_unique<Server>(random, settings);
        server->open(view);
    }
    void advance(std::chrono::milliseconds by) { fake_ms += by.count(); }

    std::atomic<long long> fake_ms{1000000};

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

TEST_F(Silent_connections, TakeoverFollowsTheClockAtOnceWithoutWaitingForIt)
{
    restart(60000, 1000, true);
    std::vector<std::unique_ptr<Scripted_client>> silent;
    for (int slot = 0; slot < slot_count; ++slot)
        silent.push_back(silent_client(slot));
    // However long they have really been silent, the clock says not yet.
    advance(999ms);
    Scripted_client early(port());
    EXPECT_TRUE(early.command_closed_by_server());
    EXPECT_EQ(server->inspect([](Board&, const auto& table) {
        int held = 0;
        for (const Slot& slot : table)
            held += slot.in_use;
        return held;
    }),
              slot_count);
    advance(1ms);
    const auto asked = std::chrono::steady_clock::now();
    auto newcomer = joined_client(0);
    // The slot came free in the same step that needed it.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_TRUE(silent[0]->command_closed_by_server());
    EXPECT_FALSE(silent[1]->command_closed_by_server(50ms));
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

// Connections that begin "connect" and never end it hold no slot for long:
// they are silent ones, taken over after a second and closed at the limit.
TEST_F(Hostile_peers, HalfSentConnectsLoseTheirSlotsToAnHonestClientWithinTheLimit)
{
    const std::string half_sent[slot_count] = {
        "connect x", "connect", "one-connection\nconnect x", "connect x\n", "connect x 12", "one-connection\nconnect",
    };
    std::vector<std::unique_ptr<Scripted_client>> holders;
    for (const std::string& bytes : half_sent) {
        holders.push_back(std::make_unique<Scripted_client>(port()));
        holders.back()->send(bytes);
    }
    ASSERT_TRUE(eventually([&] {
        return server->inspect([](Board&, const auto& table) {
            for (const Slot& slot : table)
                if (!slot.in_use)
                    return false;
            return true;
        });
    }));
    // An honest client tries, as a restarted computer player would, until
    // it is let in.
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Scripted_client> honest;
    int slot = -1;
    while (slot < 0 && std::chrono::steady_clock::now() - start < 11s) {
        honest = std::make_unique<Scripted_client>(port());
        slot = honest->join("honest");
        if (slot < 0)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_GE(slot, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 11s);
    // Counted a moment after its back connection was accepted.
    EXPECT_TRUE(counts(*server, 1));
    EXPECT_TRUE(view.shows(1));
    // None of them was ever counted.
    EXPECT_EQ(view.history(), std::vector<int>{1});
}

// One joined client floods "connect": the same name changes nothing, new
// names are taken at most once a second, and the others hear of each name
// that was taken once, so a client that reads slowly is not buried.
TEST_F(Hostile_peers, ConnectFloodChangesOnlyWhatChangesAndLeavesASlowReaderConnected)
{
    auto observer = joined_client(0);
    Scripted_client slow(port());
    ASSERT_EQ(slow.join_reading_slowly(8192, 100ms), 1);  // about 80 KB/s
    auto flooder = joined_client(2);
    const std::string others_name = "player 2 ";
    ASSERT_TRUE(observer->wait_for_extension(others_name + "tester"));

    std::string same, renames;
    for (int round = 0; round < 5000; ++round) {
        same += protocol::encode_connect("tester", flooder->listen_port());
        renames += protocol::encode_connect("n" + std::to_string(round), flooder->listen_port());
    }
    std::vector<std::string> heard;
    auto hear_until_quiet = [&] {
        while (auto line = observer->next_extension(500ms))
            if (line->rfind(others_name, 0) == 0)
                heard.push_back(*line);
    };
    flooder->send(same);
    flooder->send(renames);
    hear_until_quiet();
    // A second after the first new name, the next one is taken.
    std::this_thread::sleep_for(1s);
    flooder->send(protocol::encode_connect("last", flooder->listen_port()));
    hear_until_quiet();
    EXPECT_EQ(heard, (std::vector<std::string>{others_name + "n0", others_name + "last"}));
    EXPECT_TRUE(server->inspect([](Board&, const auto& table) {
        return table[1].counted && table[1].back_connection && !table[1].back_connection->dropped();
    }));
    EXPECT_EQ(server->player_count(), 3);
}

// A client on one connection that stops reading is dropped by the queue
// bound within a few boards: the system's buffer toward it is as small as
// a back connection's, not the megabytes loopback would grow it to.
TEST_F(Hostile_peers, OneConnectionClientThatStopsReadingIsDroppedWithinAFewBoards)
{
    Scripted_client stalled(port());
    stalled.send(protocol::encode_one_connection() + protocol::encode_connect("stalled", stalled.listen_port()));
    ASSERT_EQ(stalled.read_reply(), std::string(protocol::on_this_connection_word) + " 0\n");
    ASSERT_TRUE(counts(*server, 1));
    ASSERT_TRUE(server->start_game(fog_off()));
    int ticks = 0;
    // A whole board's records each tick, about 100 KB: every cell's height
    // moves by its last bit toward level, a field the client stores.
    for (; ticks < 30 && !slot_freed_now(0); ++ticks) {
        server->inspect([](Board& board, const auto&) {
            for (Cell& cell : board.cells) {
                cell.height = std::nextafter(cell.height, 0.0);
                cell.changed = true;
            }
            return 0;
        });
        tick();
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(slot_freed(0));
    EXPECT_LE(ticks, 10);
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
