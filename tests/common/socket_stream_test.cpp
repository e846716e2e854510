// The text stream over a Socket: one line per refill, carriage returns
// dropped, one send per output operation, soft failures and the trace.
#include "common/socket.h"
#include "tests/support/raw_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace hexmarch;
using hexmarch::testing::Raw_listener;
using hexmarch::testing::Raw_peer;

namespace {

// A Socket whose peer is a raw descriptor, and a trace file that the test
// may switch on.
class Stream : public ::testing::Test {
protected:
    Stream()
    {
        socket.connect_to("127.0.0.1", listener.port());
        peer = listener.accept();
    }
    ~Stream() override { std::remove(trace_name.c_str()); }

    void start_trace() { socket.buffer().start_trace(trace_name); }
    // The trace so far, with every time stamp replaced by "T".
    std::string trace_text()
    {
        socket.buffer().trace.flush();
        std::ifstream file(trace_name);
        std::stringstream text;
        text << file.rdbuf();
        static const std::regex stamp(stamp_pattern());
        return std::regex_replace(text.str(), stamp, "T ");
    }

    // What the locale's default time format looks like, as a pattern.
    static std::string stamp_pattern()
    {
        std::tm sample{};
        sample.tm_hour = 13;
        sample.tm_min = 24;
        sample.tm_sec = 35;
        char text[32];
        const std::string shown(text, std::strftime(text, sizeof text, "%X", &sample));
        return std::regex_replace(shown, std::regex("[0-9]"), "[0-9]") + " ";
    }

    Raw_listener listener;
    Socket socket{-1};
    Raw_peer peer;
    const std::string trace_name = ::testing::TempDir() + "socket_trace_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
};

}  // namespace

TEST_F(Stream, WordAndNumbersEndedByCarriageReturnAndLineFeed)
{
    peer.send_piece("mouse 2 -417 300\r\nkey\r\r 65\n");
    std::string word;
    int button = 0, x = 0, y = 0;
    socket >> word >> button >> x >> y;
    EXPECT_EQ(word, "mouse");
    EXPECT_EQ(button, 2);
    EXPECT_EQ(x, -417);
    EXPECT_EQ(y, 300);
    // Only the line feed is left of the line: the carriage return never arrives.
    EXPECT_EQ(socket.rdbuf()->in_avail(), 1);
    EXPECT_EQ(socket.peek(), '\n');

    int code = 0;
    socket >> word >> code;
    EXPECT_EQ(word, "key");
    EXPECT_EQ(code, 65);
    EXPECT_TRUE(socket.good());
}

TEST_F(Stream, LongLineArrivesInTwoRefillsAndLosesNothing)
{
    std::vector<std::string> words;
    std::string line;
    for (int i = 0; line.size() < 290; ++i) {
        words.push_back("w" + std::to_string(i));
        line += words.back() + " ";
    }
    words.push_back(std::string(300 - line.size(), 'z'));
    line += words.back();
    ASSERT_EQ(line.size(), 300u);
    peer.send_piece(line + "\nafter\n");

    ASSERT_EQ(socket.rdbuf()->sgetc(), 'w');
    EXPECT_EQ(socket.rdbuf()->in_avail(), 255);
    EXPECT_EQ(std::string(socket.buffer().line_buffer), line.substr(0, 255));

    std::vector<std::string> read;
    std::string word;
    while (read.size() < words.size() && socket >> word)
        read.push_back(word);
    EXPECT_EQ(read, words);
    EXPECT_EQ(std::string(socket.buffer().line_buffer), line.substr(255) + "\n") << "45 characters and the line feed";
    socket >> word;
    EXPECT_EQ(word, "after");
}

TEST_F(Stream, CharacterCode255IsAnOrdinaryCharacter)
{
    peer.send_piece("\xff" "a\n");
    EXPECT_EQ(socket.rdbuf()->sgetc(), 255);
    EXPECT_EQ(socket.get(), 255);
    EXPECT_EQ(socket.get(), 'a');
    EXPECT_TRUE(socket.good());
}

TEST_F(Stream, PeerClosingDuringAWordLeavesTheStreamBadWithoutThrowing)
{
    start_trace();
    peer.send_piece("half");
    peer.close();
    std::string word;
    EXPECT_NO_THROW(socket >> word);
    EXPECT_TRUE(socket.bad());
    const std::string after_failure = trace_text();
    EXPECT_NE(after_failure.find("Error reading data from socket"), std::string::npos);

    // A bad stream does not touch the connection again.
    int number = 0;
    EXPECT_NO_THROW(socket >> word >> number);
    EXPECT_EQ(trace_text(), after_failure);
}

TEST_F(Stream, EachTextCharacterAndNumberIsOneSend)
{
    start_trace();
    socket << "disconnect\n";
    socket << 3333;
    socket.put('\n');
    socket << -5 << true;
    // Longer than the gathering buffer: still one send.
    const std::string long_text(700, 'k');
    socket << long_text;
    EXPECT_EQ(peer.receive(19 + 700), "disconnect\n3333\n-51" + long_text);
    EXPECT_EQ(trace_text(),
              "T W: disconnect\n\n"
              "T W: 3333\n"
              "T W: \n\n"
              "T W: -5\nT W: 1\n"
              "T W: " + long_text + "\n");
}

TEST_F(Stream, TraceEntriesForAReceivedLineAndForFailures)
{
    start_trace();
    peer.send_piece("update-board\n");
    std::string word;
    socket >> word;
    ASSERT_EQ(word, "update-board");
    peer.close();
    socket >> word;
    ASSERT_TRUE(socket.bad());

    const std::string text = trace_text();
    const std::string received = "T R: update-board\n";
    ASSERT_EQ(text.substr(0, received.size()), received);
    const std::regex failure(
        "T Problem!\n\nError reading data from socket\nSocket error code: -?[0-9]+\n\n"
        "Error detected in module common/socket_buf.cpp at line number [1-9][0-9]*\n");
    EXPECT_TRUE(std::regex_match(text.substr(received.size()), failure)) << text;
}

TEST_F(Stream, WriteToAGonePeerSetsTheStreamBad)
{
    start_trace();
    peer.close();
    // The first block may still be taken; once the reset is back they fail.
    for (int i = 0; i < 1000 && socket.good(); ++i) {
        EXPECT_NO_THROW(socket << "key 65\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(socket.bad());
    EXPECT_NE(trace_text().find("Cannot write to socket"), std::string::npos);
}
