// The Windows error box: a MessageBoxA on the thread that raised it, and
// the same text twice at once is one box.

#include "common/error_box.h"
#include "gui/win32/win32_error_box.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace hexmarch::testing {
namespace {

constexpr const char* caption = "Hexmarch Box Test";

// Wine's first window in a process comes slowly on a loaded machine: the
// limit is only there so that a box that never comes fails the test.
bool eventually(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The box among the thread's windows.
HWND box_of(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM result) {
            char text[64] = {};
            GetWindowTextA(window, text, sizeof text);
            if (std::string(text) != caption || !IsWindowVisible(window))
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(Win32_error_box, ShowsOnTheRaisingThreadUntilOkAndTheSameTextAgainMeanwhileGetsNoBox)
{
    install_win32_error_box(caption);
    std::atomic<DWORD> raising{0};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        raising = GetCurrentThreadId();
        error_box("The peer went away\n100% gone");
        returned = true;
    });
    HWND box = nullptr;
    if (!eventually([&] { return raising != 0 && (box = box_of(raising)) != nullptr; })) {
        // Still in error_box, where no join would end.
        worker.detach();
        FAIL() << "no box on the raising thread";
    }
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    // The text as it stands, percent sign and all.
    EXPECT_NE(FindWindowExA(box, nullptr, "Static", "The peer went away\n100% gone"), nullptr);
    EXPECT_FALSE(returned);

    // The same text from another thread while the first is open: no second
    // box, and that thread does not wait.
    std::atomic<DWORD> second_thread{0};
    std::atomic<bool> second_returned{false};
    std::thread second([&] {
        second_thread = GetCurrentThreadId();
        error_box("The peer went away\n100% gone");
        second_returned = true;
    });
    if (!eventually([&] { return second_returned.load(); }, std::chrono::seconds(10))) {
        const HWND again = box_of(second_thread);
        ADD_FAILURE() << "the same text again waited" << (again != nullptr ? " in a box of its own" : "");
        if (again != nullptr)
            PostMessageA(again, WM_COMMAND, IDOK, 0);
    }
    second.join();

    PostMessageA(box, WM_COMMAND, IDOK, 0);
    worker.join();
    EXPECT_TRUE(returned);
    install_error_box(caption, {});
}

}  // namespace
}  // namespace hexmarch::testing
