/*
 * Checks the text of log entries, where they go while no file is open, and how times are written.
 * The formatting test passes a plain T as the time so whole lines can be compared, while the
 * writing test catches real entries through a callback and checks only the fixed parts of their
 * time.
 */
#include "server/server_log.h"

#include "common/system.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hexmarch {
namespace {

TEST(Server_log, EachEntryIsOneLineWithTimeGameAndPeer)
{
    struct Case {
        const char* game;
        const char* peer;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"1", "192.0.2.7:50312", "Connection reset by peer\n",
         "T game 1 peer 192.0.2.7:50312: Connection reset by peer"},
        {"1", "", "Problem!\r\n\r\nUnable to bind socket\nSocket error code: 98\n\n",
         "T game 1: Problem!; Unable to bind socket; Socket error code: 98"},
        {"", "[::1]:4000", "x", "T peer [::1]:4000: x"},
        {"2", "", "", "T game 2:"},
    };
    // Line breaks at the end vanish and a run of them inside becomes one "; ". An empty game or
    // peer leaves out its label too.
    for (const Case& test : cases)
        EXPECT_EQ(log_line("T", test.game, test.peer, test.text), test.line);
}

TEST(Server_log, WritesToTheErrorStreamUntilAFileIsOpened)
{
    std::string line;
    Server_log log([&line](std::string written) { line += written + "\n"; });
    log.write("1", "", "first");
    // "2026-12-25T15:40:01.123Z game 1: first\n"
    ASSERT_EQ(line.size(), 24u + 15u);
    EXPECT_EQ(line.substr(24), " game 1: first\n");
    EXPECT_EQ(line[10], 'T');
    EXPECT_EQ(line[23], 'Z');
    // A returned value means failure: the folder doesn't exist.
    EXPECT_TRUE(log.open_file("/nonexistent/folder/log").has_value());
}

TEST(Utc_time_text, WritesTheTimeInIso8601)
{
    using namespace std::chrono;
    const system_clock::time_point time{sys_days{year{2026} / 12 / 25} + 15h + 40min + 1s + 123ms};
    EXPECT_EQ(utc_time_text(time), "2026-12-25T15:40:01.123Z");
    EXPECT_EQ(utc_time_text(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace hexmarch
