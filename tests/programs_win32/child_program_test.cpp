// Programs started through the platform layer on Windows, as the window's
// own game and the server's computer players start them: the console
// server's pipes and status, arguments with spaces and quotes arriving
// whole, a program that ignores its closed input still ended, and the
// console's add-bot starting a real computer player.

#include "common/child_program.h"
#include "common/exception.h"
#include "common/loopback_port.h"
#include "common/windows_command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch {
namespace {

using namespace std::chrono_literals;

// Lines until one starts with the text; false after the timeout.
bool line_comes(Child_program& program, const std::string& start, std::chrono::milliseconds timeout = 20s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& line : program.output_lines())
            if (line.starts_with(start))
                return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool ends_within(Child_program& program, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (program.running())
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(20ms);
    return true;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

TEST(Child_program_windows, TheConsoleServerReadsItsInputWritesLinesAndEndsWithItsInput)
{
    const std::string server = HEXMARCH_CONSOLE_SERVER_BIN;
    const auto port = free_loopback_port();
    ASSERT_TRUE(port);
    Child_program console(server, {server, "--console", "--port", std::to_string(*port)});
    EXPECT_TRUE(console.write_input("status\n"));
    EXPECT_TRUE(line_comes(console, "status Stopped")) << console.error_output();
    EXPECT_TRUE(loopback_port_listening(*port));
    console.close_input();
    ASSERT_TRUE(ends_within(console, 10s));
    EXPECT_EQ(console.exit_status(), 0);
    EXPECT_FALSE(console.write_input("status\n"));

    Child_program bare(server, {server});
    ASSERT_TRUE(ends_within(bare, 10s));
    EXPECT_EQ(bare.exit_status(), 2);
    EXPECT_NE(bare.error_output().find("Usage: hexmarch-server"), std::string::npos) << bare.error_output();

    EXPECT_THROW(Child_program(folder_of(server) + "no-such-program.exe", {"no-such-program.exe"}), Exception);
}

TEST(Child_program_windows, ArgumentsWithSpacesQuotesAndBackslashesArriveWhole)
{
    const std::vector<std::string> arguments{
        "C:\\Program Files\\Hexmarch\\hexmarch.exe", "", "plain", "two words", "say \"hi\"", "ends in\\",
        "a\\\\b", "\\\"", "tab\there"};
    const std::string narrow_line = windows_command_line(arguments);
    const std::wstring line(narrow_line.begin(), narrow_line.end());
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(count, static_cast<int>(arguments.size()));
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring got(parsed[i]);
        EXPECT_EQ(std::string(got.begin(), got.end()), arguments[i]) << i;
    }
    LocalFree(parsed);

    // And through a real program: its complaint names the whole file.
    const std::string server = HEXMARCH_CONSOLE_SERVER_BIN;
    const std::string config = "C:\\no such folder\\my \"odd\" server.conf";
    Child_program console(server, {server, "--console", "--config", config});
    ASSERT_TRUE(ends_within(console, 10s));
    EXPECT_EQ(console.exit_status(), 2);
    EXPECT_NE(console.error_output().find(config), std::string::npos) << console.error_output();
}

TEST(Child_program_windows, AddBotStartsAComputerPlayerThatJoinsAndAProgramIgnoringItsInputIsEnded)
{
    const std::string server = HEXMARCH_CONSOLE_SERVER_BIN;
    const std::string bot = HEXMARCH_BOT_BIN;
    // The console server looks for the computer player beside itself, then on PATH.
    const std::string path = folder_of(bot) + ";" + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    _putenv_s("PATH", path.c_str());
    EXPECT_EQ(find_program("hexmarch-bot"), bot.substr(0, bot.size() - 4) + ".exe");
    const auto port = free_loopback_port();
    ASSERT_TRUE(port);
    Child_program console(server, {server, "--console", "--port", std::to_string(*port)});
    console.write_input("status\n");
    ASSERT_TRUE(line_comes(console, "status Stopped")) << console.error_output();
    console.write_input("add-bot Easy\n");
    EXPECT_TRUE(line_comes(console, "players 1")) << console.error_output();

    // A computer player reads no input: closing it does nothing, the end does.
    Child_program player(bot, {bot, "--port", std::to_string(*port), "127.0.0.1"});
    EXPECT_TRUE(line_comes(console, "players 2")) << console.error_output();
    const auto begun = std::chrono::steady_clock::now();
    player.end(300ms);
    EXPECT_FALSE(player.running());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s);
    EXPECT_TRUE(line_comes(console, "players 1")) << console.error_output();

    // The server ends with its input and its computer player with it.
    console.close_input();
    EXPECT_TRUE(ends_within(console, 15s));
    EXPECT_EQ(console.exit_status(), 0);
}

}  // namespace
}  // namespace hexmarch
