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

bool eventually(const std::function<bool()>& ready)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
    ASSERT_TRUE(eventually([&] { return raising != 0 && (box = box_of(raising)) != nullptr; }));
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    // The text as it stands, percent sign and all.
    EXPECT_NE(FindWindowExA(box, nullptr, "Static", "The peer went away\n100% gone"), nullptr);
    EXPECT_FALSE(returned);

    // The same text from another thread while the first is open: no second
    // box, and that thread does not wait.
    DWORD second_thread = 0;
    std::thread second([&] {
        second_thread = GetCurrentThreadId();
        error_box("The peer went away\n100% gone");
    });
    second.join();
    EXPECT_EQ(box_of(second_thread), nullptr);

    PostMessageA(box, WM_COMMAND, IDOK, 0);
    worker.join();
    EXPECT_TRUE(returned);
    install_error_box(caption, {});
}

}  // namespace
}  // namespace hexmarch::testing
