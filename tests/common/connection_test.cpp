// Connections that own their handles: accept and move, buffered reads that
// serve lines and blocks alike, readiness that counts the buffer, and
// shut-down from another thread.
#include "common/connection.h"
#include "common/exception.h"
#include "common/socket.h"
#include "tests/support/private_network.h"
#include "tests/support/raw_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

using namespace hexmarch;
using hexmarch::testing::connect_when_listening;
using hexmarch::testing::Raw_listener;
using hexmarch::testing::Raw_peer;
using namespace std::chrono_literals;

namespace {

struct Connected {
    Raw_listener listener;
    Connection connection = Connection::connect("127.0.0.1", listener.port());
    Raw_peer peer = listener.accept();
};

}  // namespace

TEST(Connection, AcceptedConnectionMovesAndClosesOnceWhenItGoes)
{
    Listener listener(0);
    ASSERT_GT(listener.port(), 0);
    Raw_peer peer = connect_when_listening(listener.port());
    Connection accepted = listener.accept();
    EXPECT_EQ(accepted.peer_address(), "127.0.0.1");
    EXPECT_EQ(accepted.local_port(), listener.port());

    Connection moved = std::move(accepted);
    EXPECT_FALSE(accepted.is_open());  // NOLINT(bugprone-use-after-move): the point of the test
    EXPECT_FALSE(accepted.write_all("x", 1)) << "a moved-from connection writes nowhere";
    ASSERT_TRUE(moved.write_all("hello\n", 6));
    EXPECT_EQ(peer.receive(6), "hello\n");
    {
        Connection last = std::move(moved);
    }
    EXPECT_EQ(peer.receive_all(), "") << "the peer sees the end once the last owner went";
}

TEST(Connection, LinesAndBlocksComeOutOfOneBufferWithNothingLost)
{
    Connected pair;
    std::string block(64, '\0');
    for (int i = 0; i < 64; ++i)
        block[i] = static_cast<char>(i * 5 + 3);
    block[7] = '\n';
    block[9] = '\r';
    // One piece: the first receive takes all of it into the buffer.
    pair.peer.send_piece("update-board\r\n2\n" + block + block + "shut-down\n");

    char line[256];
    int stored = 0;
    ASSERT_TRUE(pair.connection.read_line(line, 255, stored));
    EXPECT_EQ(std::string(line, stored), "update-board\n") << "the carriage return is dropped";
    ASSERT_TRUE(pair.connection.read_line(line, 255, stored));
    EXPECT_EQ(std::string(line, stored), "2\n");
    EXPECT_EQ(pair.connection.buffered(), 2 * 64 + 10u);
    for (int record = 0; record < 2; ++record) {
        std::string received(64, '\0');
        ASSERT_TRUE(pair.connection.read_exact(received.data(), 64));
        EXPECT_EQ(received, block) << record;
    }
    ASSERT_TRUE(pair.connection.read_line(line, 255, stored));
    EXPECT_EQ(std::string(line, stored), "shut-down\n");

    // A line longer than asked for stops at the count; the rest follows.
    pair.peer.send_piece(std::string(300, 'a') + "\n");
    ASSERT_TRUE(pair.connection.read_line(line, 255, stored));
    EXPECT_EQ(stored, 255);
    ASSERT_TRUE(pair.connection.read_line(line, 255, stored));
    EXPECT_EQ(std::string(line, stored), std::string(45, 'a') + "\n");

    pair.peer.close();
    EXPECT_FALSE(pair.connection.read_line(line, 255, stored));
}

TEST(Connection, BufferedBytesCountAsReadableWhereTheNetworkHasNone)
{
    Connected pair;
    EXPECT_FALSE(pair.connection.wait_readable(20ms));
    pair.peer.send_piece("one\ntwo\n");
    ASSERT_TRUE(pair.connection.wait_readable(5s));
    char line[256];
    int stored = 0;
    ASSERT_TRUE(pair.connection.read_line(line, 255, stored));
    // "two" has left the network already: only the buffer says it is there.
    EXPECT_TRUE(pair.connection.wait_readable(0ms));

    // The stream face counts its own get area as well.
    Raw_listener listener;
    Socket socket(-1);
    socket.connect_to("127.0.0.1", listener.port());
    Raw_peer peer = listener.accept();
    peer.send_piece("key 97 1 2\nmouse 0 3 4\n");
    std::string word;
    socket >> word;
    ASSERT_EQ(word, "key");
    EXPECT_TRUE(socket.readable(0ms)) << "the rest of the line";
    int number = 0;
    socket >> number >> number >> number >> word;
    ASSERT_EQ(word, "mouse");
    socket >> number >> number >> number;
    ASSERT_EQ(number, 4);
    EXPECT_TRUE(socket.readable(0ms)) << "the line feed";
    socket.get();
    EXPECT_FALSE(socket.readable(20ms));
}

TEST(Connection, ShutDownFromAnotherThreadWakesReadsWritesAndAccepts)
{
    Connected reading;
    auto read = std::async(std::launch::async, [&] {
        char byte;
        return reading.connection.read_some(&byte, 1);
    });
    std::this_thread::sleep_for(20ms);
    reading.connection.shut_down();
    EXPECT_LE(read.get(), 0);

    // A writer stuck on a peer that never reads.
    Raw_listener narrow(4096);
    Connection writer = Connection::connect("127.0.0.1", narrow.port());
    Raw_peer silent = narrow.accept();
    writer.set_send_buffer(4096);
    auto write = std::async(std::launch::async, [&] {
        const std::string block(4 << 20, 'w');
        return writer.write_all(block.data(), block.size());
    });
    EXPECT_EQ(write.wait_for(100ms), std::future_status::timeout) << "the write waits for room";
    writer.shut_down();
    EXPECT_FALSE(write.get());

    // An accept, and every accept after it.
    Listener listener(0);
    auto accepted = std::async(std::launch::async, [&] { listener.accept(); });
    std::this_thread::sleep_for(20ms);
    listener.shut_down();
    EXPECT_THROW(accepted.get(), Sock_exception);
    EXPECT_THROW(listener.accept(), Sock_exception);
    EXPECT_FALSE(listener.wait_for_connection(0ms));
}

TEST(Connection, ShutDownSocketFailsTheAcceptItWasAboutToMake)
{
    // A shut-down that comes before the owner reaches its accept still counts.
    Socket listener(0);
    listener.shut_down();
    EXPECT_THROW(listener.listen_and_accept(), Sock_exception);
    Socket adopter(-1);
    adopter.shut_down();
    Raw_listener other;
    adopter.attach(Connection::connect("127.0.0.1", other.port()));
    std::string word;
    EXPECT_FALSE(adopter >> word) << "a connection attached after the shut-down is woken too";
}

TEST(Connection, OneListenerTakesBothFamiliesAndEachPeerShowsItsOwnAddress)
{
    if (hexmarch::testing::rerun_in_private_network())
        return;
    Listener listener(0);
    Listener back(0);
    struct Case {
        const char* host;
        const char* seen;
    };
    // An IPv4 peer of the dual-stack listener is shown dotted, not as
    // ::ffff:127.0.0.1, so that connecting back to it takes the IPv4 path.
    for (const Case& c : {Case{"127.0.0.1", "127.0.0.1"}, Case{"::1", "::1"}, Case{"localhost", "127.0.0.1"}}) {
        SCOPED_TRACE(c.host);
        Connection caller = Connection::connect(c.host, listener.port());
        Connection accepted = listener.accept();
        EXPECT_EQ(accepted.peer_address(), c.seen);
        EXPECT_EQ(accepted.peer_port(), caller.local_port());
        EXPECT_EQ(caller.peer_address(), c.seen);
        EXPECT_EQ(caller.local_address(), c.seen);

        // Connecting back to the peer's own address, as the server does.
        Connection back_caller = Connection::connect(accepted.peer_address().c_str(), back.port(), 2s);
        Connection back_accepted = back.accept();
        ASSERT_TRUE(back_caller.write_all("x\n", 2));
        char line[8];
        int stored = 0;
        ASSERT_TRUE(back_accepted.read_line(line, sizeof line, stored));
        EXPECT_EQ(std::string(line, stored), "x\n");
    }
}
