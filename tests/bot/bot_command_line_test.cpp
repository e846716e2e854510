// The computer player's options: each with its value as the next word or
// after '=', and the values refused.

#include "bot/bot_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hexmarch;

// One table drives the whole test: each row's words go through the parser as a command line of
// their own, and the result is compared field by field.
TEST(Bot_command_line, OptionsValuesAndWhatIsRefused)
{
    using Action = Bot_command_line::Action;
    // The initial values are what the parser must give for an option left out, so a row spells out
    // fields only as far as the last one that differs from them.
    struct Case {
        std::vector<const char*> words;
        Action action;
        int level = 2;
        std::string name = "bot";
        std::string host = "localhost";
        int port = 3333;
    };
    // Rows sit on both sides of a limit where there is one: levels 0 and 3 pass while -1 and 4 are
    // refused, and port 1 passes while 0 and 65536 are refused.
    const Case cases[] = {
        {{}, Action::run},
        {{"gameserver"}, Action::run, 2, "bot", "gameserver"},
        {{"--level", "3", "--name", "Ann", "--port", "4000", "10.0.0.7"}, Action::run, 3, "Ann", "10.0.0.7", 4000},
        {{"--level=1", "--name=bot-2", "--port=1", "::1"}, Action::run, 1, "bot-2", "::1", 1},
        {{"[::1]"}, Action::run, 2, "bot", "::1"},
        {{""}, Action::usage_error},
        {{"[::1]:3333"}, Action::usage_error},
        {{"[bot]"}, Action::usage_error},
        {{"h", "--level", "2"}, Action::run, 2, "bot", "h"},
        {{"--help", "--level", "9"}, Action::usage_error},  // a bad value is refused before help
        {{"-v"}, Action::version},
        {{"-v", "-h"}, Action::help},
        {{"--level"}, Action::usage_error},
        {{"--level", "0"}, Action::run, 0},
        {{"--level", "beginner"}, Action::run, 0},
        {{"--level=Easy"}, Action::run, 1},
        {{"--level", "NORMAL"}, Action::run, 2},
        {{"--level", "hArD", "h"}, Action::run, 3, "bot", "h"},
        {{"--level", "Hardest"}, Action::usage_error},
        {{"--level", "-1"}, Action::usage_error},
        {{"--level", "4"}, Action::usage_error},
        {{"--level", "22"}, Action::usage_error},
        {{"--level="}, Action::usage_error},
        {{"--name", "new-board"}, Action::usage_error},
        {{"--name", "two words"}, Action::usage_error},
        {{"--name", "123"}, Action::usage_error},
        {{"--name", "Sixteen_letters_"}, Action::usage_error},
        {{"--name"}, Action::usage_error},
        {{"--port", "0"}, Action::usage_error},
        {{"--port", "65536"}, Action::usage_error},
        {{"--levels", "2"}, Action::usage_error},
        {{"one", "two"}, Action::usage_error},
        {{"-"}, Action::usage_error},
    };
    for (const Case& c : cases) {
        // The program's name takes the first place, as in main, so a row without words still gives
        // a count of 1.
        std::vector<const char*> argv{"hexmarch-bot"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        std::string shown;
        for (const char* w : c.words)
            shown += std::string(w) + " ";
        // Names the row in a failure's message, since all rows share the expectations below.
        SCOPED_TRACE(shown);
        const Bot_command_line line = parse_bot_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.action, c.action);
        // A refused line needs only some explanation, whatever its wording; its other fields are
        // not compared. Help and version rows do go on, so they must leave the defaults in place.
        if (c.action == Action::usage_error) {
            EXPECT_FALSE(line.problem.empty());
            continue;
        }
        EXPECT_EQ(line.level, c.level);
        EXPECT_EQ(line.name, c.name);
        EXPECT_EQ(line.host, c.host);
        EXPECT_EQ(line.port, c.port);
    }
}
