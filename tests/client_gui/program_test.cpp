// The real client program on the offscreen platform: its answers to --help
// and --version, and a termination signal against the real server.

#include "tests/support/child_process.h"
#include "tests/support/private_network.h"
#include "tests/support/raw_peer.h"
#include "protocol/words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace hexmarch::testing;
using namespace std::chrono_literals;

namespace {

// Each case runs the client to its end with no server started, so the exit status shows how the
// command line was taken: 0 for an answered option, 2 for a rejected one.
TEST(Client_program, AnswersVersionAndHelpWithoutAWindowAndRejectsUnknownOptions)
{
    for (const char* option : {"--version", "-v"}) {
        Child_process version({HEXMARCH_CLIENT_BIN, option});
        EXPECT_EQ(version.read_line(), "hexmarch 1.0") << option;
        EXPECT_EQ(version.wait(), 0) << option;
    }
    for (const char* option : {"--help", "-h"}) {
        Child_process help({HEXMARCH_CLIENT_BIN, option});
        const auto first = help.read_line();
        // Fatal, because the line is dereferenced next.
        ASSERT_TRUE(first.has_value()) << option;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(first->rfind("Usage: hexmarch", 0), 0u) << *first;
        EXPECT_EQ(help.wait(), 0) << option;
    }
    // Rejected before any display or server is looked for, saying what is
    // wrong with the word.
    const struct {
        std::vector<std::string> words;
        // Looked for anywhere in the error output, so a fragment will do; a closing newline also
        // pins where the message ends.
        std::string problem;
    } wrong_lines[] = {
        {{"--bogus"}, "hexmarch: unrecognised option '--bogus'\n"},
        {{"--port", "0"}, "hexmarch: --port '0': a port is a number from 1 to 65535\n"},
        {{""}, "hexmarch: the host is empty"},
        {{"[::1]:3333"}, "give the port with --port"},
    };
    for (const auto& line : wrong_lines) {
        std::vector<std::string> argv{HEXMARCH_CLIENT_BIN};
        argv.insert(argv.end(), line.words.begin(), line.words.end());
        // With both display variables empty, a client that looked for a display first would not
        // get as far as status 2: without one it ends with 1.
        Child_process wrong(argv, {"DISPLAY=", "WAYLAND_DISPLAY="});
        EXPECT_EQ(wrong.wait(), 2) << line.problem;
        // The complaint must go to the error output alone.
        EXPECT_EQ(wrong.read_line(std::chrono::milliseconds(100)), std::nullopt);
        const std::string errors = wrong.error_output();
        EXPECT_NE(errors.find(line.problem), std::string::npos) << errors;
        EXPECT_NE(errors.find("Usage: hexmarch [--port N] [--name NAME] [--watch] [HOST]"), std::string::npos) << errors;
    }
}

TEST(Client_program, JoinsAServerOnAnotherPortAtABracketedAddress)
{
    // A true result ends the test here, before port 4000 is used.
    if (rerun_in_private_network())
        return;
    Child_process server({HEXMARCH_SERVER_BIN, "--console", "--port", "4000"});
    // Returns once the server accepts connections, so the client cannot start too early and be
    // refused.
    connect_when_listening(4000).close();
    // An IPv6 address as links write it.
    Child_process client({HEXMARCH_CLIENT_BIN, "--port", "4000", "[::1]"}, {"QT_QPA_PLATFORM=offscreen"});
    // Fatal, because the signal proves nothing unless a player has joined.
    ASSERT_TRUE(server.wait_for_line("players 1", 20s)) << client.error_output();
    client.send_signal(SIGTERM);
    EXPECT_TRUE(server.wait_for_line("players 0")) << client.error_output();
    // Status 0 means the client handled the signal and ended by itself.
    EXPECT_EQ(client.wait(), 0);
    server.write("exit\n");
    EXPECT_EQ(server.wait(), 0);
}

TEST(Client_program, TerminationSignalsCloseTheWindowWhichDisconnects)
{
    if (rerun_in_private_network())
        return;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Child_process server({HEXMARCH_SERVER_BIN, "--console"});
        // Neither program is given a port here, so both must settle on this one by default.
        connect_when_listening(hexmarch::protocol::game_port).close();
        Child_process client({HEXMARCH_CLIENT_BIN, "localhost"}, {"QT_QPA_PLATFORM=offscreen"});
        ASSERT_TRUE(server.wait_for_line("players 1", 20s)) << client.error_output();
        client.send_signal(signal);
        // The server counts the player out only on "disconnect".
        EXPECT_TRUE(server.wait_for_line("players 0")) << client.error_output();
        EXPECT_EQ(client.wait(), 0);
        server.write("exit\n");
        // The next round's server listens on the same port, so this one must be gone first.
        server.wait();
    }
}

}  // namespace
