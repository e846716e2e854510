// The endpoint: listening, connecting, handing over and binary blocks, over
// real loopback connections on ports the system chooses.
#include "common/exception.h"
#include "common/socket.h"
#include "tests/support/raw_peer.h"
#include "tests/support/socket_and_raw_peer.h"
#include "tests/support/socket_errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

using namespace hexmarch;
using hexmarch::testing::Raw_listener;
using hexmarch::testing::Raw_peer;
using hexmarch::testing::Refusing_port;
using hexmarch::testing::Unanswering_port;
using namespace std::chrono_literals;
using hexmarch::testing::connect_when_listening;

namespace {

// The Sock_exception that body throws; fails the test when none comes.
Sock_exception thrown_by(const std::function<void()>& body)
{
    // Only Sock_exception is caught here; another type goes on to the test framework.
    try {
        body();
    } catch (const Sock_exception& error) {
        return error;
    }
    // A fatal assertion returns without a value and cannot be used in this function. The failure
    // is recorded instead, and the exception handed back has an empty message, so the caller's
    // comparison of messages fails too.
    ADD_FAILURE() << "no Sock_exception thrown";
    return Sock_exception("");
}

// A Socket whose other end the test drives byte by byte.
using Caller_and_peer = hexmarch::testing::Socket_and_raw_peer;

// A Socket connected to a raw peer whose receive buffer is small, so that
// the Socket's writes soon wait for the peer to read.
struct Caller_and_narrow_peer {
    Raw_listener listener{4096};
    Socket socket{-1};
    Raw_peer peer;

    Caller_and_narrow_peer()
    {
        // One thread can do both steps, since the system completes a connection to a listening
        // port before accept is called.
        socket.connect_to("127.0.0.1", listener.port());
        peer = listener.accept();
        // With the sending side small too, the system takes up little of a write before it has to
        // wait for the peer.
        socket.connection().set_send_buffer(4096);
    }
};

// Bytes that show where they were in the block.
std::string patterned_block(std::size_t size)
{
    std::string block(size, '\0');
    // The pattern repeats after 251 bytes: 0, 31, 62 up to 248, then 279 % 251 = 28 and so on. As
    // 251 is prime, a piece displaced by a power of two does not match.
    for (std::size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>(i * 31 % 251);
    return block;
}

}  // namespace

TEST(Socket, ListenerOnPortZeroAcceptsOneClientAfterAnother)
{
    // Port 0 lets the system choose a free port, which local_port then gives. Sockets that connect
    // or adopt a connection are built with -1 in these tests.
    Socket listener(0);
    const std::int32_t port = listener.local_port();
    ASSERT_GT(port, 0);
    ASSERT_LE(port, 65535);

    for (const std::string word : {"first", "second"}) {
        // listen_and_accept waits for a caller, so it runs on another thread while this one
        // connects. The later get() waits for it to finish and passes on an exception it threw.
        auto accepted = std::async(std::launch::async, [&] { listener.listen_and_accept(); });
        Raw_peer client = connect_when_listening(port);
        accepted.get();
        EXPECT_EQ(listener.peer_address(), "127.0.0.1");
        listener << word.c_str() << "\n";
        EXPECT_EQ(client.receive(word.size() + 1), word + "\n");
        Socket adopter(-1);
        // The connection changes hands here, which leaves the listener free to accept the second
        // client in the next round.
        adopter.attach(listener.take_connection());
        EXPECT_FALSE(listener.connected());
        adopter.close_connection();
        EXPECT_EQ(client.receive_all(), "") << "the adopter closed it";
    }
}

TEST(Socket, ConnectToAListenerByName)
{
    Socket listener(0);
    auto accepted = std::async(std::launch::async, [&] { listener.listen_and_accept(); });
    Socket caller(-1);
    // The listener may not be listening yet when the first attempt goes out.
    for (int attempt = 0;; ++attempt) {
        try {
            caller.connect_to("localhost", listener.local_port());
            break;
        } catch (const Sock_exception&) {
            // Gives up after 1000 retries with pauses of 2 ms, so about two seconds of waiting.
            ASSERT_LT(attempt, 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    accepted.get();
    caller << "ping\n";
    std::string word;
    listener >> word;
    EXPECT_EQ(word, "ping");
}

TEST(Socket, SecondLiveListenerOnTheSamePortFails)
{
    Socket first(0);
    const std::int32_t before = socket_count();
    // The constructor throws, so the destructor of second never runs and the count must be put
    // right during construction. The value to compare with was taken before, while first was
    // already counted.
    const Sock_exception error = thrown_by([&] { Socket second(first.local_port()); });
    EXPECT_EQ(error.message, "Unable to bind socket to specified port");
    EXPECT_EQ(error.module, "common/connection.cpp");
    EXPECT_NE(error.line, 0);
    EXPECT_EQ(socket_count(), before) << "a failed construction must leave no Socket counted";
}

TEST(Socket, RestartedListenerBindsWhileOldConnectionsWaitOut)
{
    std::int32_t port = 0;
    {
        Socket listener(0);
        port = listener.local_port();
        auto accepted = std::async(std::launch::async, [&] { listener.listen_and_accept(); });
        Raw_peer client = connect_when_listening(port);
        accepted.get();
        // Closing our end first leaves it in TIME_WAIT.
        listener.close_connection();
        // Reads until the end, so our close has reached the client before the block is left.
        EXPECT_EQ(client.receive_all(), "");
    }
    // Many systems refuse a bind to a port with connections in TIME_WAIT unless address reuse is
    // on, so the quick restart of a server depends on this.
    Socket restarted(port);
    EXPECT_EQ(restarted.local_port(), port);
}

TEST(Socket, ConnectFailuresNameTheirCause)
{
    Refusing_port refusing;
    // The .invalid domain is reserved and does not resolve, so the first case fails at the name
    // lookup and the second at the connection attempt.
    const struct {
        const char* host;
        std::int32_t port;
        const char* message;
    } cases[] = {
        {"no-such-host.invalid", 3333, "Cannot find remote host"},
        {"127.0.0.1", refusing.port(), "Unable to make connection to remote system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Socket caller(-1);
        const Sock_exception error = thrown_by([&] { caller.connect_to(c.host, c.port); });
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.module, "common/connection.cpp");
    }
    Socket caller(-1);
    // A refusal has a known error code to compare; the loop above checks message and module alone.
    const Sock_exception refused = thrown_by([&] { caller.connect_to("127.0.0.1", refusing.port()); });
    EXPECT_EQ(refused.detail, "Socket error code: " + std::to_string(hexmarch::testing::connection_refused));
}

TEST(Socket, BinaryReadWaitsForABlockThatArrivesInPieces)
{
    Caller_and_peer pair;
    std::string block(64, '\0');
    for (int i = 0; i < 64; ++i)
        block[i] = static_cast<char>(i * 7 + 1);
    std::thread sender([&] {
        // Each pair is a start and a count: 10 + 30 + 24 = 64. The pauses let the pieces arrive
        // apart, so a single receive would usually bring just the first 10 bytes.
        for (const auto& [from, count] : {std::pair{0, 10}, {10, 30}, {40, 24}}) {
            pair.peer.send_piece(block.substr(from, count));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::string received(64, '\0');
    pair.socket.read_binary(received.data(), 64);
    sender.join();
    EXPECT_EQ(received, block);
}

TEST(Socket, BinaryReadFailsWhenThePeerClosesEarly)
{
    Caller_and_peer pair;
    pair.peer.send_piece(std::string(40, 'x'));
    pair.peer.close();
    char received[64];
    // 40 of the 64 bytes arrive before the end, and a short block must throw rather than pass for
    // a whole one.
    const Sock_exception error = thrown_by([&] { pair.socket.read_binary(received, 64); });
    EXPECT_EQ(error.message, "Socket binary read failed");
}

TEST(Socket, BinaryBlockRightAfterATextLineIsNotSwallowed)
{
    Caller_and_peer pair;
    std::string block(64, '\0');
    block[0] = '\n';  // bytes that look like text must not matter
    block[1] = 'x';
    block[63] = '\xff';
    pair.peer.send_piece("new-board\n" + block + "next 7\n");

    std::string word;
    // Takes the word and leaves its line feed unread. read_binary must drop this rest of the line
    // and nothing after it: the block starts with a line feed of its own, so skipping white space
    // in general would lose its first byte.
    pair.socket >> word;
    EXPECT_EQ(word, "new-board");
    std::string received(64, '\0');
    pair.socket.read_binary(received.data(), 64);
    EXPECT_EQ(received, block);
    int number = 0;
    pair.socket >> word >> number;
    EXPECT_EQ(word, "next");
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(pair.socket.good());
}

// On POSIX systems a write to a broken connection raises SIGPIPE by default, which ends the
// process. Reaching the checks after the loop shows that this did not happen.
TEST(Socket, WritingToAGonePeerFailsWithoutEndingTheProcess)
{
    Caller_and_peer pair;
    pair.peer.close();
    // The first sends may still be taken; once the reset is back they fail.
    const std::string block(64, 'b');
    const Sock_exception error = thrown_by([&] {
        for (int i = 0; i < 1000; ++i) {
            pair.socket.write_binary(block.data(), 64);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(error.message, "Socket binary write failed");
    // Text writes fail softly.
    EXPECT_NO_THROW(pair.socket << "disconnect\n" << 3333);
    EXPECT_TRUE(pair.socket.bad());
}

TEST(Socket, LimitedConnectGivesUpOnAPortThatNeverAnswers)
{
    Unanswering_port unanswering;
    Socket caller(-1);
    const auto began = std::chrono::steady_clock::now();
    const Sock_exception error = thrown_by([&] { caller.connect_to("127.0.0.1", unanswering.port(), 300ms); });
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(error.message, "Unable to make connection to remote system");
    // The message is the same as for a refusal; the code in detail tells the two apart.
    EXPECT_EQ(error.detail, "Socket error code: " + std::to_string(hexmarch::testing::timed_out));
    EXPECT_GE(took, 300ms);
    // Bounded by the limit, not by the system's minutes of retries.
    EXPECT_LT(took, 10s);
}

TEST(Socket, LimitedConnectIsRefusedLikeAnyOtherOrMadeAndThenBlocks)
{
    Refusing_port refusing;
    Socket refused(-1);
    const Sock_exception error = thrown_by([&] { refused.connect_to("127.0.0.1", refusing.port(), 5s); });
    EXPECT_EQ(error.message, "Unable to make connection to remote system");
    EXPECT_EQ(error.detail, "Socket error code: " + std::to_string(hexmarch::testing::connection_refused));

    // Made: reads on it wait for a block that comes late and in pieces, as
    // on any connection.
    Raw_listener listener;
    Socket caller(-1);
    caller.connect_to("127.0.0.1", listener.port(), 5s);
    Raw_peer peer = listener.accept();
    const std::string block = patterned_block(64);
    std::thread sender([&] {
        for (const auto& [from, count] : {std::pair{0, 20}, {20, 44}}) {
            std::this_thread::sleep_for(50ms);
            peer.send_piece(block.substr(from, count));
        }
    });
    std::string received(64, '\0');
    // A connection left in non-blocking mode by the limited connect would fail here, as nothing
    // arrives for the first 50 ms.
    EXPECT_NO_THROW(caller.read_binary(received.data(), 64));
    sender.join();
    EXPECT_EQ(received, block);
    caller << "reply\n";
    EXPECT_EQ(peer.receive(6), "reply\n");
}

TEST(Socket, WriteDeadlineEndsAWriteOfAPeerThatReadsTooSlowlyOrNever)
{
    // A reader that empties its small window now and then lets every single
    // send go on; only a deadline for the whole write ends it.
    const std::string block = patterned_block(8 << 20);
    for (const bool trickle : {false, true}) {
        SCOPED_TRACE(trickle ? "reads a little now and then" : "never reads");
        Caller_and_narrow_peer pair;
        std::atomic<bool> stop{false};
        std::thread reader([&] {
            // Without trickle the loop ends at once and nothing is read. With it, rounds of 8192
            // bytes every 50 ms would need 1024 rounds for 8 MiB, about 51 seconds and far past
            // the deadline.
            while (trickle && !stop) {
                std::this_thread::sleep_for(50ms);
                if (!pair.peer.take_waiting(8192))
                    return;
            }
        });
        const auto began = std::chrono::steady_clock::now();
        // The deadline is built from began, so the check that at least 300 ms went by measures
        // from the same instant.
        pair.socket.set_write_deadline(began + 300ms);
        const Sock_exception error =
            thrown_by([&] { pair.socket.write_binary(block.data(), static_cast<std::int32_t>(block.size())); });
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_EQ(error.message, "Socket binary write failed");
        EXPECT_EQ(error.detail, "Socket error code: " + std::to_string(hexmarch::testing::timed_out));
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 10s);

        // Text fails softly, on the same terms.
        pair.socket.set_write_deadline(std::chrono::steady_clock::now() + 100ms);
        // The first deadline has passed, so the text gets a new one. 1 MiB neither fits in the
        // small buffers nor drains in 100 ms, and the number after it goes to a stream that is
        // already bad.
        EXPECT_NO_THROW(pair.socket << block.substr(0, 1 << 20) << 1234567);
        EXPECT_TRUE(pair.socket.bad());
        // A trickling reader could otherwise go on reading, and join would wait for it.
        stop = true;
        reader.join();
    }
}

TEST(Socket, WritesWithoutADeadlineOrWithinOneArriveWhole)
{
    // Each write has to wait for the reader again and again.
    const std::string block = patterned_block(2 << 20);
    const struct {
        const char* what;
        std::function<void(Socket&)> prepare;
    } cases[] = {
        {"no deadline", [](Socket&) {}},
        {"a distant deadline",
         [](Socket& socket) { socket.set_write_deadline(std::chrono::steady_clock::now() + 60s); }},
        {"a deadline passed and cleared",
         [](Socket& socket) {
             // A write that has to wait would fail under a deadline in the past, so this case
             // passes only if clearing it takes effect.
             socket.set_write_deadline(std::chrono::steady_clock::now() - 1s);
             socket.clear_write_deadline();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Caller_and_narrow_peer pair;
        c.prepare(pair.socket);
        // The reader must run alongside: 2 MiB do not fit in the small buffers, and a write with
        // nobody reading would wait without end. The 4 extra bytes are the line sent after the
        // block.
        auto received = std::async(std::launch::async, [&] { return pair.peer.receive(block.size() + 4); });
        EXPECT_NO_THROW(pair.socket.write_binary(block.data(), static_cast<std::int32_t>(block.size())));
        pair.socket << "end\n";
        EXPECT_TRUE(pair.socket.good());
        // Comparing inside EXPECT_TRUE keeps 2 MiB of bytes out of the message when the check
        // fails.
        EXPECT_TRUE(received.get() == block + "end\n");
    }
}

TEST(Socket, CloseConnectionTwiceIsHarmlessAndDropsUnreadText)
{
    Caller_and_peer pair;
    pair.peer.send_piece("one two\n");
    std::string word;
    pair.socket >> word;
    ASSERT_EQ(word, "one");
    // Five characters are left, a space, the second word and the line feed. Closing must drop
    // them, or they would be read as input from a later connection.
    ASSERT_GT(pair.socket.rdbuf()->in_avail(), 0);

    pair.socket.close_connection();
    EXPECT_EQ(pair.socket.rdbuf()->in_avail(), 0);
    EXPECT_FALSE(pair.socket.connected());
    EXPECT_EQ(pair.peer.receive_all(), "") << "the peer sees the connection end";
    // No connection is left by now, and the second call must change nothing.
    pair.socket.close_connection();
    EXPECT_EQ(pair.socket.rdbuf()->in_avail(), 0);
}

TEST(Socket, HandedOverConnectionOutlivesTheListener)
{
    // Both ends are declared outside the block so that they outlive the listener.
    Socket adopter(-1);
    Raw_peer client;
    {
        Socket listener(0);
        auto accepted = std::async(std::launch::async, [&] { listener.listen_and_accept(); });
        client = connect_when_listening(listener.local_port());
        accepted.get();
        // Only the connection moves; the listening end stays with listener and goes with it at the
        // end of the block.
        adopter.attach(listener.take_connection());
        EXPECT_TRUE(listener.listening());
        EXPECT_FALSE(listener.connected());
    }
    adopter << "still here\n";
    EXPECT_EQ(client.receive(11), "still here\n");
}

TEST(Socket, ShutDownWakesABlockedReader)
{
    Caller_and_peer pair;
    // The peer sends nothing, so the reader waits inside the extraction.
    auto reader = std::async(std::launch::async, [&] {
        std::string word;
        pair.socket >> word;
        return pair.socket.bad();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Called from this thread while the other is in its read. If that read did not end, get()
    // below would wait forever.
    pair.socket.shut_down();
    EXPECT_TRUE(reader.get());
}

TEST(Socket, LastSocketCleansUpAndTheNextStartsAgain)
{
    // The count covers the whole program, so a Socket left over from an earlier test would upset
    // the numbers below.
    ASSERT_EQ(socket_count(), 0) << "a socket of an earlier test is still alive";
    {
        Socket a(-1);
        Socket b(0);
        // Both are counted, also the one built with -1 that neither listens nor connects.
        EXPECT_EQ(socket_count(), 2);
    }
    EXPECT_EQ(socket_count(), 0);

    Caller_and_peer pair;
    // The raw peer is not counted, just the one Socket of the pair.
    EXPECT_EQ(socket_count(), 1);
    pair.peer.send_piece("after restart\n");
    std::string word;
    pair.socket >> word;
    EXPECT_EQ(word, "after");
}
