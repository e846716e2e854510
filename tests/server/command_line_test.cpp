/*
 * Runs argument lists through parse_command_line and checks the mode, the problem text and the
 * configuration that come out. A table covers the modes, the numeric options and their error
 * messages; two further tests cover an option whose name differs from its configuration key and a
 * configuration file that cannot be opened. The parser reports trouble in its result, with the
 * mode usage_error and a message, so each test reads the returned Command_line.
 */
#include "server/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace hexmarch {
namespace {

TEST(Command_line, OptionsChooseTheMode)
{
    // An empty bad means that no problem is expected. Rows that leave out port and speed check
    // that the defaults, 3333 and 1, are still in place.
    struct Case {
        std::vector<const char*> arguments;
        bool have_window;
        Program_mode mode;
        std::string bad;
        int port = 3333;
        int speed = 1;
    };
    // An error beats help, help beats version and version beats the console mode, whatever the
    // order of the options. With none of these given, have_window decides between window and
    // console. A repeated --port takes the last value, unlike a key repeated in the configuration
    // file, which is an error. The argument after --port is its value even when it looks like an
    // option, so "--port --console" complains about the number. 99999999999 does not fit in 32
    // bits and must be refused, not wrapped into range.
    const Case cases[] = {
        {{}, true, Program_mode::window, ""},
        {{}, false, Program_mode::console, ""},
        {{"--console"}, true, Program_mode::console, ""},
        {{"--help"}, true, Program_mode::help, ""},
        {{"-h"}, false, Program_mode::help, ""},
        {{"--version"}, true, Program_mode::version, ""},
        {{"-v"}, true, Program_mode::version, ""},
        {{"-v", "-h"}, true, Program_mode::help, ""},
        {{"--console", "--version"}, true, Program_mode::version, ""},
        {{"--version", "--help"}, true, Program_mode::help, ""},
        {{"--consol"}, true, Program_mode::usage_error, "unrecognised option '--consol'"},
        {{"--console", "3333"}, true, Program_mode::usage_error, "unrecognised option '3333'"},
        {{"--help", "-x"}, true, Program_mode::usage_error, "unrecognised option '-x'"},
        {{"--port", "4000"}, true, Program_mode::window, "", 4000},
        {{"--console", "--port=65535"}, true, Program_mode::console, "", 65535},
        {{"--port", "1", "--port", "2"}, false, Program_mode::console, "", 2},
        {{"--port"}, true, Program_mode::usage_error, "--port needs a value (N)"},
        {{"--port="}, true, Program_mode::usage_error, "--port needs a value (N)"},
        {{"--port", "0"}, true, Program_mode::usage_error, "--port 0: a port is a number from 1 to 65535"},
        {{"--port", "65536"}, true, Program_mode::usage_error, "--port 65536: a port is a number from 1 to 65535"},
        {{"--port", "-1"}, true, Program_mode::usage_error, "--port -1: a port is a number from 1 to 65535"},
        {{"--port", "+80"}, true, Program_mode::usage_error, "--port +80: a port is a number from 1 to 65535"},
        {{"--port", "80x"}, true, Program_mode::usage_error, "--port 80x: a port is a number from 1 to 65535"},
        {{"--port", "--console"}, true, Program_mode::usage_error, "--port --console: a port is a number from 1 to 65535"},
        {{"--speed", "10", "--console"}, true, Program_mode::console, "", 3333, 10},
        {{"--speed=3", "--port", "4000"}, true, Program_mode::window, "", 4000, 3},
        {{"--speed", "0"}, true, Program_mode::usage_error, "--speed 0: the speed is a whole number from 1 to 10"},
        {{"--speed", "11"}, true, Program_mode::usage_error, "--speed 11: the speed is a whole number from 1 to 10"},
        {{"--speed", "99999999999"}, true, Program_mode::usage_error, "--speed 99999999999: the speed is a whole number from 1 to 10"},
        {{"--speed", "x"}, true, Program_mode::usage_error, "--speed x: the speed is a whole number from 1 to 10"},
        {{"--speed"}, true, Program_mode::usage_error, "--speed needs a value (N)"},
        {{"--speed", "+3"}, true, Program_mode::usage_error, "--speed +3: the speed is a whole number from 1 to 10"},
        {{"--metrics", "9333"}, true, Program_mode::window, ""},
        {{"--metrics", "localhost:9333"}, true, Program_mode::usage_error,
         "--metrics localhost:9333: the metrics address is ADDRESS:PORT (127.0.0.1:9333), a port alone for loopback, or off"},
        {{"--command-rate", "0"}, true, Program_mode::usage_error,
         "--command-rate 0: the command rate is a whole number of commands a second from 1 to 100000"},
        {{"--config"}, true, Program_mode::usage_error, "--config needs the name of a file"},
        // The file is not read for help, so a missing one does not matter then.
        {{"--config", "/nonexistent/server.conf", "--help"}, true, Program_mode::help, ""},
        {{"--speed="}, true, Program_mode::usage_error, "--speed needs a value (N)"},
    };
    for (const Case& test : cases) {
        // The parser expects the program's name first, as main receives it, and must not read it
        // as an option.
        std::vector<const char*> argv{"hexmarch-server"};
        argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
        // The vector has no null pointer after its last element, as main's argv would, so the
        // parser has to stop by the count.
        const Command_line line = parse_command_line(static_cast<int>(argv.size()), argv.data(), test.have_window);
        EXPECT_EQ(line.mode, test.mode) << argv.size();
        EXPECT_EQ(line.problem, test.bad);
        // Only an option that is not one brings the whole usage text.
        EXPECT_EQ(line.show_usage, test.bad.starts_with("unrecognised"));
        // After a usage error the configuration is not checked, so these rows promise nothing
        // about its values.
        if (test.mode != Program_mode::usage_error) {
            EXPECT_EQ(line.config.port, test.port) << argv.size();
            EXPECT_EQ(line.config.speed, test.speed) << argv.size();
        }
    }
}

// The key replay-directory is spelled --replays on the command line, while replay-keep keeps its
// name. The key's own name must then be refused as an option, or there would be two spellings for
// one setting.
TEST(Command_line, AKeyMayHaveAnOptionOfItsOwn)
{
    const char* argv[] = {"hexmarch-server", "--console", "--replays", "/srv/replays", "--replay-keep=5"};
    const Command_line line = parse_command_line(5, argv, true);
    EXPECT_EQ(line.mode, Program_mode::console) << line.problem;
    EXPECT_EQ(line.config.replay_directory, "/srv/replays");
    EXPECT_EQ(line.config.replay_keep, 5);
    const char* by_name[] = {"hexmarch-server", "--replay-directory", "/srv/replays"};
    EXPECT_EQ(parse_command_line(3, by_name, true).problem, "unrecognised option '--replay-directory'");
    // The usage text has to show the option's spelling with its value, not the key's name.
    EXPECT_NE(usage_text().find("  --replays DIR "), std::string::npos) << usage_text();
}

TEST(Command_line, AConfigurationFileThatCannotBeReadIsAProblem)
{
    const char* argv[] = {"hexmarch-server", "--config", "/nonexistent/server.conf"};
    const Command_line line = parse_command_line(3, argv, true);
    EXPECT_EQ(line.mode, Program_mode::usage_error);
    // The system's own words follow.
    EXPECT_TRUE(line.problem.starts_with("cannot read the configuration file /nonexistent/server.conf: "))
        << line.problem;
    // The beginning checked above is 61 characters long, so a size over 62 leaves at least two
    // characters for the reason.
    EXPECT_GT(line.problem.size(), 62u);
}

}  // namespace
}  // namespace hexmarch
