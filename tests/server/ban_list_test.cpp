/*
 * Checks that bans match addresses by value, run out on time, outlive the list object through a
 * file, and that a malformed file is refused. Calls that can fail return an optional problem, so a
 * false result means success. Time comes from a clock the tests move by hand, which lets minutes
 * pass without waiting.
 */
#include "server/ban_list.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace hexmarch {
namespace {

using namespace std::chrono_literals;
using testing::Temp_folder;

// The clock holds a pointer to this object, so it must stay in place and outlive the list that
// uses it. The tests declare it first for that reason.
struct Fake_time {
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'800'000'000)};
    Ban_list::Clock clock() { return [this] { return now; }; }
};

TEST(Ban_list, BansHoldForTheirMinutesOrForGood)
{
    Fake_time time;
    Ban_list bans({}, time.clock());
    EXPECT_FALSE(bans.ban("192.0.2.7", 10));
    EXPECT_FALSE(bans.ban("2001:db8::1", std::nullopt));
    struct Case {
        const char* address;
        bool banned;
    };
    const Case cases[] = {
        {"192.0.2.7", true},
        {"::ffff:192.0.2.7", true},  // the same peer on a dual-stack listener
        {"192.0.2.8", false},
        {"2001:db8:0::1", true},
        {"not an address", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(bans.banned(test.address), test.banned) << test.address;
    // Exactly ten minutes later the ban is already over, so the end time itself is not banned. The
    // expired entry also leaves entries(), and lifting it is an error.
    time.now += 10min;
    EXPECT_FALSE(bans.banned("192.0.2.7"));
    EXPECT_TRUE(bans.banned("2001:db8::1"));
    ASSERT_EQ(bans.entries().size(), 1u);
    EXPECT_EQ(bans.ban("example.org", 5), "'example.org' is not an IP address");
    EXPECT_EQ(bans.unban("192.0.2.7"), "192.0.2.7 is not banned");
    EXPECT_FALSE(bans.unban("2001:db8::1"));
    EXPECT_FALSE(bans.banned("2001:db8::1"));
}

TEST(Ban_list, TheFileKeepsBansAcrossRestarts)
{
    const Temp_folder folder;
    Fake_time time;
    const std::string file = folder.path("bans");
    {
        Ban_list bans(file, time.clock());
        EXPECT_FALSE(bans.load());  // no file yet: no bans
        EXPECT_FALSE(bans.ban("192.0.2.7", 60));
        EXPECT_FALSE(bans.ban("198.51.100.1", std::nullopt));
        EXPECT_FALSE(bans.ban("203.0.113.5", 1));
        // A ban lifted before the restart must not come back from the file.
        EXPECT_FALSE(bans.unban("203.0.113.5"));
    }
    time.now += 30min;
    Ban_list again(file, time.clock());
    ASSERT_FALSE(again.load());
    EXPECT_TRUE(again.banned("192.0.2.7"));
    EXPECT_TRUE(again.banned("198.51.100.1"));
    EXPECT_FALSE(again.banned("203.0.113.5"));
    // This makes 61 minutes since the ban of 60. Had loading started the 60 minutes afresh, only
    // 31 would have passed and the address would still be banned.
    time.now += 31min;
    EXPECT_FALSE(again.banned("192.0.2.7"));
}

TEST(Ban_list, AFileThatIsNotAListIsRefusedWithItsLine)
{
    const Temp_folder folder;
    const std::string file = folder.write("bans", "# bans\n192.0.2.7 never\n192.0.2.8 soon\n");
    Ban_list bans(file);
    EXPECT_EQ(bans.load(), file + ":3: expected ADDRESS UNTIL, found '192.0.2.8 soon'");
}

}  // namespace
}  // namespace hexmarch
