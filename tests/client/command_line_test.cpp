// The command line and the announced computer name.

#include "client/command_line.h"
#include "client/computer_name.h"
#include "client/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hexmarch;

namespace {

TEST(Command_line, WordsAfterTheProgramJoinedByBlanksNameTheHost)
{
    struct Case {
        std::vector<const char*> words;
        Command_line::Action action;
        std::string host;
    };
    const Case cases[] = {
        {{}, Command_line::Action::run, "localhost"},
        {{"gameserver"}, Command_line::Action::run, "gameserver"},
        {{"10.0.0.7"}, Command_line::Action::run, "10.0.0.7"},
        {{"my", "game", "host"}, Command_line::Action::run, "my game host"},
        {{""}, Command_line::Action::run, "localhost"},
        {{"--help"}, Command_line::Action::help, "localhost"},
        {{"--version"}, Command_line::Action::version, "localhost"},
        // Only alone do they ask for anything.
        {{"--help", "x"}, Command_line::Action::run, "--help x"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"hexmarch"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const Command_line line = parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.action, c.action) << c.host;
        EXPECT_EQ(line.host, c.host);
    }
}

TEST(Computer_name, IsOneWordOfAtMostFifteenCharacters)
{
    EXPECT_EQ(announced_name("vm"), "vm");
    EXPECT_EQ(announced_name("a-rather-long-machine-name"), "a-rather-long-m");
    EXPECT_EQ(announced_name("my box\there"), "my-box-here");
    EXPECT_EQ(announced_name(""), "localhost");
    const std::string own = computer_name();
    EXPECT_FALSE(own.empty());
    EXPECT_LE(own.size(), 15u);
    EXPECT_EQ(own.find_first_of(" \t\n"), std::string::npos);
}

TEST(Input, ButtonsAndKeyCodes)
{
    EXPECT_EQ(mouse_button_code(Mouse_button::left, false), 0);
    EXPECT_EQ(mouse_button_code(Mouse_button::left, true), 1);
    EXPECT_EQ(mouse_button_code(Mouse_button::right, false), 2);
    EXPECT_EQ(mouse_button_code(Mouse_button::right, true), 2);
    const std::pair<std::uint32_t, std::uint32_t> keys[] = {
        {'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['}, {'1', '1'}, {13, 13}, {0xC4, 0xC4},
    };
    for (const auto& [typed, sent] : keys)
        EXPECT_EQ(key_code(typed), sent) << typed;
}

}  // namespace
