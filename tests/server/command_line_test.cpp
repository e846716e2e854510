#include "server/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace hexmarch {
namespace {

TEST(Command_line, OptionsChooseTheMode)
{
    struct Case {
        std::vector<const char*> arguments;
        bool have_window;
        Program_mode mode;
        std::string bad;
        int port = 3333;
        int speed = 1;
    };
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
        {{"--consol"}, true, Program_mode::usage_error, "--consol"},
        {{"--console", "3333"}, true, Program_mode::usage_error, "3333"},
        {{"--help", "-x"}, true, Program_mode::usage_error, "-x"},
        {{"--port", "4000"}, true, Program_mode::window, "", 4000},
        {{"--console", "--port=65535"}, true, Program_mode::console, "", 65535},
        {{"--port", "1", "--port", "2"}, false, Program_mode::console, "", 2},
        {{"--port"}, true, Program_mode::usage_error, "--port"},
        {{"--port="}, true, Program_mode::usage_error, "--port="},
        {{"--port", "0"}, true, Program_mode::usage_error, "0"},
        {{"--port", "65536"}, true, Program_mode::usage_error, "65536"},
        {{"--port", "-1"}, true, Program_mode::usage_error, "-1"},
        {{"--port", "+80"}, true, Program_mode::usage_error, "+80"},
        {{"--port", "80x"}, true, Program_mode::usage_error, "80x"},
        {{"--port", "--console"}, true, Program_mode::usage_error, "--console"},
        {{"--speed", "10", "--console"}, true, Program_mode::console, "", 3333, 10},
        {{"--speed=3", "--port", "4000"}, true, Program_mode::window, "", 4000, 3},
        {{"--speed", "0"}, true, Program_mode::usage_error, "0"},
        {{"--speed", "11"}, true, Program_mode::usage_error, "11"},
        {{"--speed", "99999999999"}, true, Program_mode::usage_error, "99999999999"},
        {{"--speed", "x"}, true, Program_mode::usage_error, "x"},
        {{"--speed"}, true, Program_mode::usage_error, "--speed"},
        {{"--speed="}, true, Program_mode::usage_error, "--speed="},
    };
    for (const Case& test : cases) {
        std::vector<const char*> argv{"hexmarch-server"};
        argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
        const Command_line line = parse_command_line(static_cast<int>(argv.size()), argv.data(), test.have_window);
        EXPECT_EQ(line.mode, test.mode) << argv.size();
        EXPECT_EQ(line.bad_argument, test.bad);
        if (test.mode != Program_mode::usage_error) {
            EXPECT_EQ(line.port, test.port) << argv.size();
            EXPECT_EQ(line.speed, test.speed) << argv.size();
        }
    }
}

}  // namespace
}  // namespace hexmarch
