// The shipped Windows programs as Explorer and a user meet them: each file's
// version resource, icon and manifest; the answers to --help, --version and
// no arguments, printed where there is an output and shown in a message box
// where there is none (a window program started from the desktop); the
// window's --replay FILE.

#include "tests/programs_win32/windows_process.h"
#include "tests/support/replay_files.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch::testing {
namespace {

// Pairs a shipped program with the FileDescription its version resource must carry.
struct Program {
    const char* path;
    const char* description;
};

const Program programs[] = {
    {HEXMARCH_CLIENT_BIN, "Hexmarch"},
    {HEXMARCH_SERVER_BIN, "Hexmarch Server"},
    {HEXMARCH_CONSOLE_SERVER_BIN, "Hexmarch Server (console)"},
    {HEXMARCH_BOT_BIN, "Hexmarch computer player"},
};

// Looks one string up in a loaded version block. The query names a single language and code page
// pair, so a resource compiled under another pair gives an empty string here, just as a missing or
// empty value does, and the caller's comparison then fails.
std::string version_value(const std::vector<char>& block, const char* name)
{
    char* value = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\080904B0\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
        return {};
    // The pointer leads into the block, so the text is copied out and the result does not depend
    // on how long the caller keeps the block.
    return std::string(value);
}

TEST(Program_files, EachHasItsVersionIconAndAManifestForHighDpi)
{
    for (const Program& program : programs) {
        SCOPED_TRACE(program.path);
        DWORD ignored = 0;
        // The size is zero when there is no version resource. The assertion then ends the whole
        // test, so the programs after this one go unchecked.
        const DWORD size = GetFileVersionInfoSizeA(program.path, &ignored);
        ASSERT_GT(size, 0u) << "no version resource";
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(program.path, 0, size, block.data()));
        EXPECT_EQ(version_value(block, "ProductName"), "Hexmarch");
        EXPECT_EQ(version_value(block, "ProductVersion"), "1.0");
        EXPECT_EQ(version_value(block, "FileDescription"), program.description);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root query gives the binary header, which is stored apart from the strings above, so
        // the two can disagree. MAKELONG takes the low word first: (0, 1) is 0x00010000, major
        // version 1 and minor version 0.
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));

        // Mapped as data, the program gives up its resources without any of its code running.
        HMODULE file = LoadLibraryExA(program.path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(file, nullptr);
        EXPECT_NE(FindResourceA(file, MAKEINTRESOURCEA(107), reinterpret_cast<LPCSTR>(RT_GROUP_ICON)), nullptr);
        // Id 1 is where Windows looks for an executable's own manifest.
        HRSRC manifest = FindResourceA(file, MAKEINTRESOURCEA(1), reinterpret_cast<LPCSTR>(RT_MANIFEST));
        ASSERT_NE(manifest, nullptr);
        const char* text = static_cast<const char*>(LockResource(LoadResource(file, manifest)));
        // The resource need not end in a null, so its size bounds the copy. The copy has to come
        // before FreeLibrary, which ends the mapping that text points into.
        const std::string shown(text, SizeofResource(file, manifest));
        // Windows versions that know the dpiAwareness element take PerMonitorV2; older ones read
        // true/pm from dpiAware, so both are required.
        EXPECT_NE(shown.find("PerMonitorV2"), std::string::npos);
        EXPECT_NE(shown.find("true/pm"), std::string::npos);
        EXPECT_NE(shown.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
        FreeLibrary(file);
    }
}


// A shown top-level window of a process, found by its class and owner
// process; a message box's class is "#32770".
HWND window_of(DWORD process, const std::string& class_name)
{
    // EnumWindows takes a plain function pointer, so the callback cannot capture; its inputs and
    // its result travel through this struct. The reference to class_name stays valid because
    // EnumWindows returns only after the last callback.
    struct Search {
        DWORD process;
        const std::string& class_name;
        HWND found;
    } search{process, class_name, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char type[64] = {};
            GetClassNameA(window, type, sizeof type);
            // The class name is compared by content, since one side is a std::string. A window
            // that exists but is still hidden is passed over, so a polling caller gets it only
            // once it is shown.
            if (owner != s->process || type != s->class_name || !IsWindowVisible(window))
                return TRUE;
            // FALSE stops the enumeration at the first match. Without a match found stays null,
            // which is what the callers poll on.
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND box_of(DWORD process) { return window_of(process, "#32770"); }

std::string box_text(HWND box)
{
    // A message box's text is its Static control with id 0xFFFF.
    char text[2048] = {};
    // Text beyond 2047 characters is cut, and the zeroed buffer gives an empty string if the
    // control is not there.
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

TEST(Program_answers, TheConsoleServerWithoutArgumentsPrintsItsUsageAndFails)
{
    const auto bare = run(std::string("\"") + HEXMARCH_CONSOLE_SERVER_BIN + "\"", true);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 2u);
    EXPECT_NE(bare->output.find("--console"), std::string::npos) << bare->output;
    EXPECT_NE(bare->output.find("Usage: hexmarch-server"), std::string::npos) << bare->output;
}

TEST(Program_answers, WindowProgramsPrintWhereThereIsAnOutputAndShowABoxWhereThereIsNone)
{
    struct Row {
        const char* program;
        const char* option;
        const char* answer;
        const char* caption;
    };
    // Answers are matched as substrings. The bracket in "Usage: hexmarch [" keeps it from matching
    // a usage line that begins "Usage: hexmarch-server".
    const Row rows[] = {
        {HEXMARCH_CLIENT_BIN, "--version", "hexmarch 1.0", "Hexmarch"},
        {HEXMARCH_CLIENT_BIN, "--help", "Usage: hexmarch [", "Hexmarch"},
        {HEXMARCH_SERVER_BIN, "--version", "hexmarch-server 1.0", "Hexmarch Server"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.program) + " " + row.option);
        const std::string command = std::string("\"") + row.program + "\" " + row.option;
        const auto printed = run(command, true);
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->status, 0u);
        EXPECT_NE(printed->output.find(row.answer), std::string::npos) << printed->output;

        std::string shown, caption;
        // Without an output the program waits in its box, so the callback has to answer it; run
        // waits for the end only after the callback returns. A failed ASSERT in here leaves just
        // the lambda: the box stays open, run ends the program after 30 seconds and returns
        // nothing, and ASSERT_TRUE(boxed) stops the test.
        const auto boxed = run(command, false, [&](DWORD process) {
            HWND box = nullptr;
            ASSERT_TRUE(eventually([&] { return (box = box_of(process)) != nullptr; }, std::chrono::seconds(30)));
            shown = box_text(box);
            char title[64] = {};
            GetWindowTextA(box, title, sizeof title);
            caption = title;
            // Pressing OK closes the box, so its text and caption are read first. Posting returns
            // at once instead of waiting for the other process.
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        ASSERT_TRUE(boxed);
        EXPECT_EQ(boxed->status, 0u);
        EXPECT_NE(shown.find(row.answer), std::string::npos) << shown;
        EXPECT_EQ(caption, row.caption);
    }
}

TEST(Program_answers, TheWindowPlaysAReplayFileAndSaysWhyItCannotReadOne)
{
    const Temp_folder folder;
    const auto replay = [](const std::string& path) {
        return std::string("\"") + HEXMARCH_CLIENT_BIN + "\" --replay \"" + path + "\"";
    };
    // Polls find for up to 30 seconds and leaves its last result in into, which is null if the
    // window never came.
    const auto found = [](HWND& into, const std::function<HWND()>& find) {
        return eventually([&] { return (into = find()) != nullptr; }, std::chrono::seconds(30));
    };
    std::string title;
    const auto played = run(replay(folder.write("small.hexreplay", small_replay())), false, [&](DWORD process) {
        HWND shown = nullptr;
        ASSERT_TRUE(found(shown, [&] { return window_of(process, "Hexmarch.Replay"); }));
        char text[128] = {};
        GetWindowTextA(shown, text, sizeof text);
        title = text;
        PostMessageA(shown, WM_CLOSE, 0, 0);
    });
    ASSERT_TRUE(played);
    EXPECT_EQ(played->status, 0u);
    // The title names the file without its folder.
    EXPECT_EQ(title, "Hexmarch replay: small.hexreplay");

    std::string said;
    const auto missing = run(replay(folder.path("gone.hexreplay")), false, [&](DWORD process) {
        HWND box = nullptr;
        ASSERT_TRUE(found(box, [&] { return box_of(process); }));
        said = box_text(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(missing);
    // run returns nothing for a program it had to end itself, so a status seen here is the
    // program's own and not the 99 passed to TerminateProcess.
    EXPECT_NE(missing->status, 0u);
    EXPECT_NE(said.find("The replay gone.hexreplay cannot be read"), std::string::npos) << said;
}

}  // namespace
}  // namespace hexmarch::testing
