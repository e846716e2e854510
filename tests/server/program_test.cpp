// The real console server, in a network namespace of its own where port
// 3333 is free, with scripted clients.

#include "tests/support/scripted_client.h"
#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/process_memory.h"
#include "tests/support/temp_folder.h"
#include "protocol/encode.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace hexmarch::testing {
namespace {

Child_process console_server() { return Child_process({HEXMARCH_SERVER_BIN, "--console"}); }

TEST(Console_program, ServesAGameFromJoinToExit)
{
    // Where this returns true the test ends here, so the server and the clients below start only
    // where it returned false.
    if (rerun_in_private_network())
        return;
    auto server = console_server();
    Scripted_client first(protocol::game_port);
    ASSERT_EQ(first.join("first"), 0);
    ASSERT_TRUE(server.wait_for_line("players 1"));
    Scripted_client second(protocol::game_port);
    ASSERT_EQ(second.join("second"), 1);
    ASSERT_TRUE(server.wait_for_line("players 2"));

    // Both commands go in one write; the server has to split them at the newlines and take them in
    // order, the base count before the start.
    server.write("bases 3\nstart\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    for (Scripted_client* client : {&first, &second}) {
        const auto board = client->next_message();
        ASSERT_TRUE(board);
        EXPECT_EQ(board->word, protocol::new_board_word);
        EXPECT_EQ(board->cells.size(), 1540u);
    }
    // The clock: updates keep their period, not faster (generous on slowness).
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    for (int update = 0; update < 6; ++update) {
        ASSERT_EQ(first.next_word(), protocol::update_board_word);
        arrivals.push_back(std::chrono::steady_clock::now());
    }
    // Six arrivals span five periods of 400 ms, 2000 ms in all. With 150 ms allowed for a late
    // first update, anything under 1850 ms means the clock runs too fast.
    EXPECT_GE(arrivals.back() - arrivals.front(), std::chrono::milliseconds(5 * 400 - 150));
    for (std::size_t index = 1; index < arrivals.size(); ++index)
        EXPECT_LT(arrivals[index] - arrivals[index - 1], std::chrono::seconds(3));

    first.send(protocol::encode_disconnect());
    EXPECT_TRUE(first.wait_for(protocol::shut_down_word));
    ASSERT_TRUE(server.wait_for_line("players 1"));
    // The game runs on after a player leaves. Of these settings only "bases 3" was set above; the
    // others are what a server started without options reports.
    server.write("status\n");
    EXPECT_TRUE(server.wait_for_line(
        "status Running players 1 explore on attrition on disrupt off hide-enemy-vectors on group-bases on bases 3 "
        "time-limit 30"));
    server.write("exit\n");
    EXPECT_TRUE(second.wait_for(protocol::shut_down_word));
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(server.error_output(), "");
}

// The host's computer players: hexmarch-bot programs (found here on PATH,
// as the build keeps them in a folder of their own) that join as players
// do; a game of theirs ends at the time limit at the latest.
TEST(Console_program, AddBotStartsComputerPlayersThatJoinAndTheTimeLimitEndsTheirGame)
{
    if (rerun_in_private_network())
        return;
    // Cuts the program's name off its path: "/build/bots/hexmarch-bot" gives "/build/bots".
    const std::string bot_folder = std::string(HEXMARCH_BOT_BIN).substr(0, std::string(HEXMARCH_BOT_BIN).rfind('/'));
    // getenv gives null where PATH is not set, and a null pointer must not be added to a string,
    // so the usual folders stand in.
    const char* path = std::getenv("PATH");
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--speed", "10", "--time-limit", "1"},
                         {"PATH=" + bot_folder + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    // Without a name the bot is called after its level.
    server.write("add-bot beginner\n");
    ASSERT_TRUE(server.wait_for_line("bot Beginner level Beginner"));
    // The bots are programs of their own and join in their own time. Waiting for each one before
    // adding the next makes Beginner side 0 and Zed side 1, which the names and the winner below
    // depend on.
    ASSERT_TRUE(server.wait_for_line("players 1"));
    // A level may also be given as a number: 3 is reported as Hard.
    server.write("add-bot 3 Zed\n");
    ASSERT_TRUE(server.wait_for_line("bot Zed level Hard"));
    ASSERT_TRUE(server.wait_for_line("players 2"));

    // Whoever joins sees them by name.
    Scripted_client watcher(protocol::game_port);
    ASSERT_EQ(watcher.join("watcher"), 2);
    EXPECT_EQ(watcher.next_extension(), "player 0 Beginner");
    EXPECT_EQ(watcher.next_extension(), "player 1 Zed");

    // A minute of game time is six seconds at ten times the speed.
    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    // About six seconds are expected; twenty leave room for a slow machine.
    ASSERT_TRUE(server.wait_for_line("time-up", std::chrono::seconds(20)));
    const auto winner = server.read_line();
    ASSERT_TRUE(winner);
    // Only the two bots' sides are accepted. The watcher holds side 2 and gives no orders, so it
    // must not win.
    EXPECT_TRUE(*winner == "winner 0" || *winner == "winner 1") << *winner;
    EXPECT_TRUE(watcher.wait_for_extension("time-up"));
    // substr(7) drops "winner ", so "winner 1" on the console has to match "game-over 1" at the
    // client.
    EXPECT_EQ(watcher.next_extension(), "game-over " + winner->substr(7));

    server.write("exit\n");
    EXPECT_TRUE(watcher.wait_for(protocol::shut_down_word));
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(server.error_output(), "");
}

TEST(Console_program, TerminationSignalsAndEndOfInputExitLikeExit)
{
    if (rerun_in_private_network())
        return;
    // 0 is no signal here: it stands for closing the server's standard input.
    for (int signal : {SIGTERM, SIGINT, 0}) {
        SCOPED_TRACE(signal);
        auto server = console_server();
        Scripted_client first(protocol::game_port);
        Scripted_client second(protocol::game_port);
        ASSERT_EQ(first.join(), 0);
        ASSERT_EQ(second.join(), 1);
        ASSERT_TRUE(server.wait_for_line("players 2"));
        server.write("start\n");
        ASSERT_TRUE(server.wait_for_line("status Running"));
        if (signal != 0)
            server.send_signal(signal);
        else
            server.close_input();
        // wait_for passes over the board and any updates that came before the shut-down; next_word
        // then has to find the connection closed, not a second shut-down.
        for (Scripted_client* client : {&first, &second}) {
            EXPECT_TRUE(client->wait_for(protocol::shut_down_word));
            // Exactly one.
            EXPECT_EQ(client->next_word(), closed_word);
        }
        // Each round starts a new server on the same port, so this one must have ended before the
        // next begins.
        EXPECT_EQ(server.wait(), 0);
    }
}

// Fills the server's standard output, which the test does not read, with
// status reports, until the server has answered the marker after them.
void fill_output(Child_process& server, const std::string& marker)
{
    std::string statuses;
    // Far more than the pipe and the server's queue hold.
    for (int line = 0; line < 4000; ++line)
        statuses += "status\n";
    // The marker is no command, so the complaint about it goes to standard error, which is not the
    // stream being filled. Seeing it there proves that the server has read all the status lines
    // before it.
    server.write(statuses + marker + "\n");
    // Returns after ten seconds whether or not the marker was seen, without telling which, so a
    // caller that depends on it has to look in the error output itself.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.error_output().find("unknown command: " + marker) == std::string::npos &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(Console_program, AnOutputNobodyReadsHoldsUpNeitherPlayersNorExit)
{
    if (rerun_in_private_network())
        return;
    auto server = console_server();
    Scripted_client leaving(protocol::game_port);
    Scripted_client staying(protocol::game_port);
    ASSERT_EQ(leaving.join("leaving"), 0);
    ASSERT_EQ(staying.join("staying"), 1);
    ASSERT_TRUE(server.wait_for_line("players 2"));

    // Each call takes a marker of its own: one already in the error output would end the wait at
    // once.
    fill_output(server, "first-marker");
    ASSERT_NE(server.error_output().find("unknown command: first-marker"), std::string::npos)
        << "the console stopped reading its commands";
    // Nothing has read the output since it was filled, so this answer shows that the network side
    // does not wait for the console's writer.
    leaving.send(protocol::encode_disconnect());
    EXPECT_TRUE(leaving.wait_for(protocol::shut_down_word));

    // Read again, the output says how much it dropped.
    bool counted = false;
    // The loop also ends when read_line has nothing more to give; counted then stays false and the
    // test fails instead of hanging.
    while (auto line = server.read_line())
        if (line->ends_with("lines of output were left out: nobody read them in time")) {
            counted = true;
            break;
        }
    EXPECT_TRUE(counted);

    // The loop above took lines out of the output, so it is filled once more: the exit has to work
    // while the output is blocked again.
    fill_output(server, "second-marker");
    server.write("exit\n");
    EXPECT_TRUE(staying.wait_for(protocol::shut_down_word));
    EXPECT_EQ(server.wait(), 0);
}

TEST(Console_program, ALineTooLongForACommandIsRefusedAndTheNextOneServedInLittleMemory)
{
    if (rerun_in_private_network())
        return;
    auto server = console_server();
    // One answered command first, so that the memory of starting up is already in the figure taken
    // next.
    server.write("status\n");
    ASSERT_TRUE(server.read_line());
    // The peak is compared, not the current use: a buffer that grew to the whole line and was
    // freed again would still show.
    const long before_kb = peak_resident_kb(server.pid());
    // 32 MiB that a reader holding the line would hold too.
    const std::string block(1 << 20, 'x');
    // 1 << 20 characters, 32 times and with no newline among them, make a single line of 32 MiB.
    for (int megabyte = 0; megabyte < 32; ++megabyte)
        server.write(block);
    // The first newline only ends the long line. "bases 5" is the next command, and the status
    // after it shows that it was obeyed.
    server.write("\nbases 5\nstatus\n");
    const auto status = server.read_line();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->ends_with("bases 5 time-limit 30")) << *status;
    // The bound is 4 MiB in kB, an eighth of the line's length.
    EXPECT_LT(peak_resident_kb(server.pid()) - before_kb, 4 * 1024);
    // Comparing the whole output proves that the line drew a single complaint, not one for each
    // block that was read.
    EXPECT_EQ(server.error_output(),
              "hexmarch-server: a command line is at most 1024 characters: this one is ignored\n");
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

// The threads the program runs, as the system counts them.
std::size_t threads_of(int pid)
{
    // Linux keeps one directory entry here for each thread. The iterator leaves out "." and "..",
    // so the number of entries is the number of threads; for a process that has gone it throws.
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(tasks), {}));
}

TEST(Console_program, RunsTheSameFewThreadsWithNoClientAndWithSix)
{
    if (rerun_in_private_network())
        return;
    auto server = console_server();
    Scripted_client first(protocol::game_port);
    ASSERT_EQ(first.join(), 0);
    ASSERT_TRUE(server.wait_for_line("players 1"));
    // A client comes and goes before the idle count is taken, so that any thread the server starts
    // at its first connection is counted on both sides of the comparison.
    first.send(protocol::encode_disconnect());
    ASSERT_TRUE(first.wait_for(protocol::shut_down_word));
    ASSERT_TRUE(server.wait_for_line("players 0"));
    const std::size_t idle = threads_of(server.pid());

    std::vector<std::unique_ptr<Scripted_client>> six;
    for (int slot = 0; slot < 6; ++slot) {
        six.push_back(std::make_unique<Scripted_client>(protocol::game_port));
        // The first client's slot is free again, so the six get 0 to 5 in order.
        ASSERT_EQ(six.back()->join(), slot);
    }
    ASSERT_TRUE(server.wait_for_line("players 6"));
    server.write("start\n");
    ASSERT_TRUE(server.wait_for_line("status Running"));
    for (auto& client : six)
        ASSERT_EQ(client->next_word(), protocol::new_board_word);
    // An update has arrived, so the game's clock is at work when the threads are counted.
    ASSERT_EQ(six.front()->next_word(), protocol::update_board_word);
    // The main thread (the console's commands), the network loop, the report
    // writer, and the writers of standard output and error.
    EXPECT_EQ(threads_of(server.pid()), idle);
#ifdef __SANITIZE_THREAD__
    // And ThreadSanitizer's own.
    EXPECT_LE(threads_of(server.pid()), 6u);
#else
    EXPECT_LE(threads_of(server.pid()), 5u);
#endif
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

TEST(Console_program, ServesWhereLocalhostDoesNotResolve)
{
    if (rerun_in_private_network(Host_names::none))
        return;
    auto server = console_server();
    Scripted_client player(protocol::game_port);
    ASSERT_EQ(player.join("player"), 0);
    ASSERT_TRUE(server.wait_for_line("players 1"));
    // The server still knows its own addresses: no back connection to its
    // own listener.
    Scripted_client peer(protocol::game_port);
    // Sent by hand instead of through join(), because the port a client names for the back
    // connection is here the server's own: following it, the server would connect to itself. The
    // client gets a reply first and is then closed.
    peer.send("connect x " + std::to_string(protocol::game_port) + "\n");
    ASSERT_TRUE(peer.read_reply());
    EXPECT_TRUE(peer.command_closed_by_server());
    server.write("exit\n");
    EXPECT_TRUE(player.wait_for(protocol::shut_down_word));
    EXPECT_EQ(server.wait(), 0);
    // The refusal is logged with its reason, and no complaint mentions the local host, although
    // its name does not resolve.
    EXPECT_NE(server.error_output().find("Back connection would reach this server"), std::string::npos);
    EXPECT_EQ(server.error_output().find("local host"), std::string::npos);
}

TEST(Console_program, PortInUseIsReportedAndTheServerEndsWithStatus1)
{
    if (rerun_in_private_network())
        return;
    auto first = console_server();
    Scripted_client client(protocol::game_port);
    // A completed join proves that the first server holds the port before the second one tries it.
    ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(first.wait_for_line("players 1"));
    auto second = console_server();
    // A server nobody can join ends by itself, having said why: first in
    // plain words, with what to do, then the report as always.
    EXPECT_EQ(second.wait(), 1);
    const std::string said = second.error_output();
    const auto plain = said.find("Port 3333 is taken: is another server running? Try --port 3334");
    const auto report = said.find("Unable to bind socket to specified port");
    EXPECT_NE(plain, std::string::npos) << said;
    EXPECT_NE(report, std::string::npos) << said;
    // Both texts come from one run, so their positions give the order in which they were said.
    EXPECT_LT(plain, report) << said;
    // The first one was not disturbed.
    first.write("exit\n");
    // The client still gets its shut-down from the first server, so the second one's failure did
    // not cost it the connection.
    EXPECT_TRUE(client.wait_for(protocol::shut_down_word));
    EXPECT_EQ(first.wait(), 0);
}

TEST(Console_program, HelpVersionAndUnknownOptions)
{
    // These runs end by themselves without a game being served, so the test asks for no private
    // network.
    for (const char* option : {"--version", "-v"}) {
        Child_process version({HEXMARCH_SERVER_BIN, option});
        EXPECT_EQ(version.read_line(), "hexmarch-server 1.0") << option;
        EXPECT_EQ(version.wait(), 0) << option;
    }
    for (const char* option : {"--help", "-h"}) {
        Child_process help({HEXMARCH_SERVER_BIN, option});
        const auto first_line = help.read_line();
        ASSERT_TRUE(first_line) << option;
        EXPECT_NE(first_line->find("Usage: hexmarch-server"), std::string::npos);
        EXPECT_TRUE(help.wait_for_line("  --console      no window: operator commands on standard input"));
        EXPECT_EQ(help.wait(), 0) << option;
    }
    {
        Child_process wrong({HEXMARCH_SERVER_BIN, "--colour=red"});
        EXPECT_EQ(wrong.wait(), 2);
        // Nothing is expected on standard output, hence the short wait: the complaint and the
        // usage text belong on standard error.
        EXPECT_EQ(wrong.read_line(std::chrono::milliseconds(100)), std::nullopt);
        const std::string errors = wrong.error_output();
        EXPECT_NE(errors.find("'--colour=red'"), std::string::npos);
        EXPECT_NE(errors.find("Usage: hexmarch-server"), std::string::npos);
    }
    {
        // 70000 is past the last port, 65535, and is refused with status 2, as an unknown option
        // is.
        Child_process wrong({HEXMARCH_SERVER_BIN, "--console", "--port", "70000"});
        EXPECT_EQ(wrong.wait(), 2);
        EXPECT_NE(wrong.error_output().find("--port 70000: a port is a number from 1 to 65535"), std::string::npos);
    }
}

TEST(Console_program, AnotherPortServesTheGameThereAndLeavesTheUsualOneFree)
{
    if (rerun_in_private_network())
        return;
    Child_process moved({HEXMARCH_SERVER_BIN, "--console", "--port", "4000"});
    Scripted_client client(4000);
    ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(moved.wait_for_line("players 1"));
    auto usual = console_server();
    Scripted_client other(3333);
    ASSERT_EQ(other.join(), 0);
    ASSERT_TRUE(usual.wait_for_line("players 1"));
    // An empty error output means that the second server found its port free while the first was
    // running.
    EXPECT_EQ(usual.error_output(), "");
    for (Child_process* server : {&moved, &usual}) {
        server->write("exit\n");
        EXPECT_EQ(server->wait(), 0);
    }
    // Both servers have ended by now; the shut-down was sent before that and is still there for
    // each client to read.
    EXPECT_TRUE(client.wait_for("shut-down"));
    EXPECT_TRUE(other.wait_for("shut-down"));
}

TEST(Console_program, ConfigurationProblemsNameFileAndLineAndEndWithStatus2)
{
    const Temp_folder folder;
    struct Case {
        const char* text;
        const char* says;  // after "FILE:"
    };
    // The first two cases have their mistake on the second line, after a valid setting and after a
    // comment, which shows that comment lines are counted too.
    const Case cases[] = {
        {"port = 4000\nprot = 4001\n", "2: unknown key 'prot'"},
        {"# a comment\nspeed = 11\n", "2: speed: the speed is a whole number from 1 to 10"},
        {"log-file\n", "1: expected KEY = VALUE, found 'log-file'"},
    };
    for (const Case& test : cases) {
        // The same file is written anew for each case.
        const std::string file = folder.write("server.conf", test.text);
        Child_process server({HEXMARCH_SERVER_BIN, "--console", "--config", file});
        EXPECT_EQ(server.wait(), 2) << test.text;
        // The whole error output is compared, so the usage text must not follow a configuration
        // problem.
        EXPECT_EQ(server.error_output(), "hexmarch-server: " + file + ":" + test.says + "\n");
    }
    Child_process missing({HEXMARCH_SERVER_BIN, "--console", "--config", folder.path("none.conf")});
    EXPECT_EQ(missing.wait(), 2);
    EXPECT_NE(missing.error_output().find("cannot read the configuration file " + folder.path("none.conf")),
              std::string::npos);
}

TEST(Console_program, WhatCannotBeOpenedEndsTheServerWithStatus1)
{
    if (rerun_in_private_network())
        return;
    const Temp_folder folder;
    struct Case {
        std::vector<std::string> options;
        std::string says;
    };
    // Each case asks for something that cannot be opened: a log in a folder that does not exist, a
    // port already held, a bans file with a line that is not a valid ban. The metrics message is
    // compared only up to its colon, since the system's reason follows. The bans file is written
    // while this table is built, before any server starts.
    const Case cases[] = {
        {{"--log-file", folder.path("none/log")}, "hexmarch-server: cannot open the log file " + folder.path("none/log")},
        // The game's own listener holds the port on every address.
        {{"--metrics", "127.0.0.1:3333"}, "cannot serve metrics at 127.0.0.1:3333: "},
        {{"--bans-file", folder.write("bans", "192.0.2.7 soon\n")},
         folder.path("bans") + ":1: expected ADDRESS UNTIL, found '192.0.2.7 soon'"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> argv{HEXMARCH_SERVER_BIN, "--console"};
        argv.insert(argv.end(), test.options.begin(), test.options.end());
        Child_process server(argv);
        // Status 1, where a mistake in the options or the configuration gives 2.
        EXPECT_EQ(server.wait(), 1) << test.says;
        EXPECT_NE(server.error_output().find(test.says), std::string::npos) << server.error_output();
    }
}

TEST(Console_program, TheCommandLineWinsOverTheConfigurationFile)
{
    if (rerun_in_private_network())
        return;
    const Temp_folder folder;
    const std::string file = folder.write("server.conf", "port = 4000\nspeed = 2\nlog-file = " + folder.path("log") + "\n");
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--config", file, "--port", "4001"});
    Scripted_client client(4001);
    ASSERT_EQ(client.join(), 0);
    ASSERT_TRUE(server.wait_for_line("players 1"));
    // Where the command line says nothing, the file holds: its port, and
    // the log in the file, here with the port taken.
    Child_process on_file_port({HEXMARCH_SERVER_BIN, "--console", "--config", file});
    Scripted_client other(4000);
    ASSERT_EQ(other.join(), 0);
    ASSERT_TRUE(on_file_port.wait_for_line("players 1"));
    // Also tries the form with an equals sign. Port 4001 is still held by the first server, so
    // this one has to fail.
    Child_process refused({HEXMARCH_SERVER_BIN, "--console", "--config", file, "--port=4001"});
    EXPECT_EQ(refused.wait(), 1);
    // The report goes to the log file that the configuration names, so nothing is left for
    // standard error.
    EXPECT_EQ(refused.error_output(), "");
    const std::string log = folder.read("log");
    // The suggested port is the taken one plus one, 4001 + 1 here. The servers share this log, so
    // the text is searched for and not compared as a whole.
    EXPECT_NE(log.find("Z game 1: Port 4001 is taken: is another server running? Try --port 4002; Problem!; Unable "
                       "to bind socket to specified port"),
              std::string::npos)
        << log;
    on_file_port.write("exit\n");
    EXPECT_EQ(on_file_port.wait(), 0);
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
}  // namespace hexmarch::testing
