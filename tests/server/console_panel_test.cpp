// The operator's commands on the console, against an in-process server.

#include "server/console_panel.h"
#include "tests/server/board_messages.h"
#include "tests/support/server_fixture.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hexmarch::testing {
namespace {

// The panel binds to the server while the fixture is being constructed, so the base class must
// have created the server by then; SetUp would be too late. The streams are declared before the
// panel because it is built from them, and they are destroyed after it.
class Console : public Server_test {
protected:
    // What one line printed on the output and on the error stream.
    std::pair<std::string, std::string> run(const std::string& line, bool expect_more = true)
    {
        // Both streams are emptied first, so the returned pair, output then errors, belongs to
        // this line alone.
        out.str("");
        errors.str("");
        // execute returns false once no more input is wanted, as after "exit".
        EXPECT_EQ(panel.execute(line), expect_more) << line;
        return {out.str(), errors.str()};
    }

    std::ostringstream out;
    std::ostringstream errors;
    Console_panel panel{*server, out, errors};
};

// Two tests compare against this text, one for the defaults and one to show that refused commands
// left them alone.
const std::string default_status =
    "status Stopped players 0 explore on attrition on disrupt off hide-enemy-vectors on group-bases on bases 2 time-limit 30\n";

TEST_F(Console, StatusReportsTheDefaultsAndEveryOptionCanBeSet)
{
    EXPECT_EQ(run("status").first, default_status);
    // Setting an option prints nothing on either stream. The numbers are the ends of their ranges,
    // 1 to 9 bases and 0 to 1440 minutes, and the later value of each is the one the status shows.
    for (const char* line : {"explore off", "attrition off", "disrupt on", "hide-enemy-vectors off",
                             "group-bases off", "bases 9", "  bases   1  ", "time-limit 1440", "time-limit 0"})
        EXPECT_EQ(run(line), std::make_pair(std::string(), std::string())) << line;
    EXPECT_EQ(run("status").first,
              "status Stopped players 0 explore off attrition off disrupt on hide-enemy-vectors off group-bases off "
              "bases 1 time-limit 0\n");
}

TEST_F(Console, AnythingElseIsOneErrorLineAndChangesNothing)
{
    // Words must match in case, and an option takes exactly one argument. The numbers 0, 10, -1
    // and 1441 lie just outside their ranges, and "stop" fails because no game is running.
    for (const char* line : {"frobnicate", "START", "start now", "explore", "explore yes", "explore on off",
                             "bases 0", "bases 10", "bases two", "bases -1", "bases", "stop", "disrupt 1",
                             "time-limit", "time-limit -1", "time-limit 1441", "time-limit 10m", "time-limit 99999",
                             "add-bot", "add-bot Expert", "add-bot 4", "add-bot easy new-board", "add-bot easy a b",
                             // This panel was given no way to start programs.
                             "add-bot easy"}) {
        const auto [printed, complaint] = run(line);
        EXPECT_EQ(printed, "") << line;
        // This has to come first: for an empty string size() - 1 wraps round to npos, which is
        // also what find returns, so the next check would pass.
        ASSERT_FALSE(complaint.empty()) << line;
        // The first newline is the last character, so the complaint is exactly one line.
        EXPECT_EQ(complaint.find('\n'), complaint.size() - 1) << line;
    }
    EXPECT_EQ(run("status").first, default_status);
    EXPECT_EQ(run("").second, "");
}

TEST_F(Console, StartAndStopReportTheStatusAndUseTheChosenOptions)
{
    auto client = joined_client(0);
    // The player must be counted before the start, since the board below is expected to hold bases
    // for side 0 alone.
    ASSERT_TRUE(view.shows(1));
    run("explore off");
    run("bases 4");
    EXPECT_EQ(run("start").first, "status Running\n");
    EXPECT_TRUE(server->running());
    EXPECT_NE(run("start").second, "");  // already running
    const auto board = client->next_message();
    ASSERT_TRUE(board);
    EXPECT_EQ(board->header, "0 1");
    EXPECT_EQ(bases_by_side(*board), (std::map<int, int>{{0, 4}}));
    EXPECT_EQ(run("stop").first, "status Stopped\n");
    EXPECT_FALSE(server->running());
    // Stopping keeps the chosen options and the player; it does not go back to the defaults.
    EXPECT_EQ(run("status").first,
              "status Stopped players 1 explore off attrition on disrupt off hide-enemy-vectors on group-bases on "
              "bases 4 time-limit 30\n");
}

// Pausing needs a running game and resuming a paused one. A second pause gets a complaint of its
// own, different from the one for a stopped game.
TEST_F(Console, PauseAndResumeReportTheStatusAndComplainWhenTheyCannot)
{
    auto client = joined_client(0);
    EXPECT_EQ(run("pause").second, "hexmarch-server: pause: the game is not running\n");
    run("start");
    EXPECT_EQ(run("resume").second, "hexmarch-server: resume: the game is not paused\n");
    EXPECT_EQ(run("pause").first, "status Paused\n");
    EXPECT_TRUE(server->paused());
    EXPECT_EQ(run("pause").second, "hexmarch-server: pause: the game is already paused\n");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the options out.
    EXPECT_EQ(run("status").first.rfind("status Paused players 1 ", 0), 0u);
    EXPECT_EQ(run("resume").first, "status Running\n");
    EXPECT_FALSE(server->paused());
}

// The failure is reported through a message box, and the output stays empty. The last start shows
// that a failed attempt leaves nothing behind that would block the next one.
TEST_F(Console, StartThatCannotPlaceABaseLeavesTheGameStopped)
{
    auto client = joined_client(0);
    random.use(all_water);
    EXPECT_EQ(run("start").first, "");
    EXPECT_TRUE(boxes.saw("Could not position base"));
    EXPECT_FALSE(server->running());
    EXPECT_EQ(run("status").first.rfind("status Stopped players 1 ", 0), 0u);
    random.use(seeded);
    EXPECT_EQ(run("start").first, "status Running\n");
}

TEST_F(Console, ExitSendsShutDownOnceAndEndsTheInput)
{
    auto client = joined_client(0);
    EXPECT_EQ(run("exit", false), std::make_pair(std::string(), std::string()));
    panel.exit_server();  // end of input after "exit": still one shut-down
    // Closing before the reads lets the client's stream end. A second shut-down word would turn up
    // where closed_word is expected.
    server->close();
    EXPECT_EQ(client->next_word(), protocol::shut_down_word);
    EXPECT_EQ(client->next_word(), closed_word);
}

// The count goes to the output stream as it is reported, without a command having been typed.
TEST_F(Console, PlayerCountIsOneLineEach)
{
    panel.show_player_count(3);
    panel.show_player_count(2);
    EXPECT_EQ(out.str(), "players 3\nplayers 2\n");
}

}  // namespace
}  // namespace hexmarch::testing
