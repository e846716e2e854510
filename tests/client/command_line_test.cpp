// The command line and the announced computer name.

#include "client/command_line.h"
#include "client/computer_name.h"
#include "client/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hexmarch;

namespace {

// Feeds tables of argument words to parse_command_line and compares the fields of the Command_line
// it returns, one table for hosts and ports, one for replays, one for names. Each loop puts a
// program name in front of the row's words, parses them once and checks the action first. In the
// first two tables a usage error is judged by a fragment of its problem text, and the other fields
// are left unchecked. The last two tests need no parser: they check the announced computer name
// and the codes for mouse buttons and keys.
TEST(Command_line, WordsAfterTheProgramJoinedByBlanksNameTheHost)
{
    struct Case {
        std::vector<const char*> words;
        Command_line::Action action;
        // Help and version rows are compared too, so they carry "localhost" or the host they name.
        // In a usage error row the value is only a filler.
        std::string host;
        // With a usage error: a part of what the problem says.
        std::string problem = "";
        // Last in the struct so that a row can leave it out. Such a row then asserts the default
        // port, 3333, unless it expects a usage error.
        int port = 3333;
    };
    using Action = Command_line::Action;
    const Case cases[] = {
        {{}, Action::run, "localhost"},
        {{"gameserver"}, Action::run, "gameserver"},
        {{"10.0.0.7"}, Action::run, "10.0.0.7"},
        {{"my", "game", "host"}, Action::run, "my game host"},
        {{"host-with-dash"}, Action::run, "host-with-dash"},
        // IPv6, bare or in brackets.
        {{"::1"}, Action::run, "::1"},
        {{"[::1]"}, Action::run, "::1"},
        {{"[fe80::1%lo]"}, Action::run, "fe80::1%lo"},
        {{"hexmarch://[2001:db8::7]/"}, Action::run, "2001:db8::7"},
        // A host given empty is no host.
        {{""}, Action::usage_error, "", "the host is empty"},
        {{" "}, Action::usage_error, "", "the host is empty"},
        {{"hexmarch://"}, Action::usage_error, "", "the host is empty"},
        {{"[]"}, Action::usage_error, "", "'[]'"},
        {{"[::1"}, Action::usage_error, "", "not closed"},
        {{"[::1]:4000"}, Action::usage_error, "", "--port"},
        {{"[gameserver]"}, Action::usage_error, "", "IPv6"},
        {{"game]server"}, Action::usage_error, "", "brackets"},
        // A desktop launcher's link.
        {{"hexmarch://gameserver"}, Action::run, "gameserver"},
        {{"hexmarch://10.0.0.7/"}, Action::run, "10.0.0.7"},
        {{"http://gameserver"}, Action::run, "http://gameserver"},
        // No host name begins with a dash: such a word is an option.
        {{"--help"}, Action::help, "localhost"},
        {{"-h"}, Action::help, "localhost"},
        {{"--version"}, Action::version, "localhost"},
        {{"-v"}, Action::version, "localhost"},
        {{"-v", "--help"}, Action::help, "localhost"},
        {{"--help", "x"}, Action::help, "x"},
        {{"--bogus"}, Action::usage_error, "", "unrecognised option '--bogus'"},
        {{"-"}, Action::usage_error, "", "unrecognised option '-'"},
        {{"--help", "-x"}, Action::usage_error, "", "'-x'"},
        {{"gameserver", "--version=2"}, Action::usage_error, "", "'--version=2'"},
        // The port, anywhere among the host's words; a bad value says why.
        {{"--port", "4000", "gameserver"}, Action::run, "gameserver", "", 4000},
        {{"my", "--port=65535", "host"}, Action::run, "my host", "", 65535},
        {{"--port", "4000"}, Action::run, "localhost", "", 4000},
        {{"--port"}, Action::usage_error, "", "--port needs a value"},
        {{"--port="}, Action::usage_error, "", "--port '': a port is a number from 1 to 65535"},
        {{"--port", "0"}, Action::usage_error, "", "--port '0': a port is a number from 1 to 65535"},
        {{"--port", "65536", "x"}, Action::usage_error, "", "'65536'"},
        {{"--port", "gameserver"}, Action::usage_error, "", "'gameserver'"},
        // Watching needs a game to watch.
        {{"--watch", "gameserver"}, Action::run, "gameserver"},
        {{"--watch"}, Action::usage_error, "", "--watch needs a HOST"},
    };
    for (const Case& c : cases) {
        // The parser has to skip this first word: the row without words passes a count of 1 and
        // still expects localhost. No null pointer follows the last word, so the count alone marks
        // the end.
        std::vector<const char*> argv{"hexmarch"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const Command_line line = parse_command_line(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words.front());
        EXPECT_EQ(line.action, c.action);
        if (c.action != Action::usage_error) {
            // The expectation comes from the first word alone, so a row with --watch further along
            // would need a field of its own. The string_view makes this a comparison of text, not
            // of pointers.
            EXPECT_EQ(line.watch, std::string_view(c.words.empty() ? "" : c.words.front()) == "--watch");
            EXPECT_EQ(line.host, c.host);
            EXPECT_EQ(line.port, c.port);
            EXPECT_EQ(line.problem, "");
        } else {
            // An empty fragment is found in any string, so a usage error row without one would
            // check nothing but the action.
            EXPECT_NE(line.problem.find(c.problem), std::string::npos) << line.problem;
        }
    }
}

TEST(Command_line, ReplayTakesAFileAndNoHost)
{
    struct Case {
        std::vector<const char*> words;
        Command_line::Action action;
        // Also compared when the action is help: the file is kept even though --help follows it.
        std::string file;
        std::string problem = "";
    };
    using Action = Command_line::Action;
    const Case cases[] = {
        {{"--replay", "game.hexreplay"}, Action::run, "game.hexreplay"},
        {{"--replay=/var/lib/x/a b.hexreplay"}, Action::run, "/var/lib/x/a b.hexreplay"},
        {{"--replay", "--name"}, Action::run, "--name"},  // the word after it is the file, whatever it is
        {{"--replay"}, Action::usage_error, "", "--replay needs a value"},
        {{"--replay="}, Action::usage_error, "", "--replay needs a value"},
        {{"--replay", "a.hexreplay", "gameserver"}, Action::usage_error, "", "takes no HOST"},
        {{"--watch", "--replay", "a.hexreplay"}, Action::usage_error, "", "takes no HOST and no --watch"},
        {{"--replay", "a.hexreplay", "--help"}, Action::help, "a.hexreplay"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"hexmarch"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const Command_line line = parse_command_line(static_cast<int>(argv.size()), argv.data());
        // back() relies on every row here having a word. The last word is used because most rows
        // begin alike.
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(line.action, c.action);
        if (c.action == Action::usage_error) {
            EXPECT_NE(line.problem.find(c.problem), std::string::npos) << line.problem;
        } else {
            EXPECT_EQ(line.replay_file, c.file);
            EXPECT_FALSE(line.host_given);
        }
    }
}

TEST(Command_line, NameOptionAndWhetherAHostWasGiven)
{
    struct Case {
        std::vector<const char*> words;
        Command_line::Action action;
        std::string name;
        // Tells a typed localhost from the default one: no words give false, the word "localhost"
        // gives true.
        bool host_given;
    };
    using Action = Command_line::Action;
    const Case cases[] = {
        {{}, Action::run, "", false},
        {{"localhost"}, Action::run, "", true},
        {{"hexmarch://gameserver/"}, Action::run, "", true},
        {{"--name", "Ann"}, Action::run, "Ann", false},
        {{"--name=Ann", "gameserver"}, Action::run, "Ann", true},
        {{"gameserver", "--name", "Ann"}, Action::run, "Ann", true},
        // The value is the next word, even one that looks like an option.
        {{"--name", "--port"}, Action::run, "--port", false},
        {{"--name"}, Action::usage_error, "", false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"hexmarch"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const Command_line line = parse_command_line(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words.back());
        EXPECT_EQ(line.action, c.action);
        // Unlike the tables above, this one compares the fields after a usage error as well:
        // --name without a value must leave the name empty and no host given.
        EXPECT_EQ(line.name, c.name);
        EXPECT_EQ(line.host_given, c.host_given);
    }
}

// Blanks and tabs become dashes, an empty name becomes localhost, and a long one is cut after 15
// characters, even if that leaves part of a word.
TEST(Computer_name, IsOneWordOfAtMostFifteenCharacters)
{
    EXPECT_EQ(announced_name("vm"), "vm");
    EXPECT_EQ(announced_name("a-rather-long-machine-name"), "a-rather-long-m");
    EXPECT_EQ(announced_name("my box\there"), "my-box-here");
    EXPECT_EQ(announced_name(""), "localhost");
    // The name of the machine running the test is not known here, so only the rules are checked.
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
    // '@' and '[' sit just before 'A' and just after 'Z', so they catch a range that is one too
    // wide. 0xC4 stays as it is: only the letters A to Z are lowered.
    const std::pair<std::uint32_t, std::uint32_t> keys[] = {
        {'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['}, {'1', '1'}, {13, 13}, {0xC4, 0xC4},
    };
    for (const auto& [typed, sent] : keys)
        EXPECT_EQ(key_code(typed), sent) << typed;
}

}  // namespace
