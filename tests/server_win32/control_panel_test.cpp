// The Windows control panel, dialog 129 of the resources linked into this
// test, driven from a second thread while the test's thread runs the dialog,
// over an in-process server on a port the system chooses.

#include "server/server.h"
#include "server/win32/control_panel.h"
#include "tests/support/server_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace hexmarch::testing {
namespace {

constexpr const char* caption = "Hexmarch Server Control Panel";

std::string text_of(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The control panel among the thread's windows; none before it exists.
HWND panel_of(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM result) {
            if (text_of(window) != caption)
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class Win32_control_panel : public ::testing::Test {
protected:
    Win32_control_panel()
    {
        INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
        InitCommonControlsEx(&classes);
    }
    ~Win32_control_panel() override { server.close(); }

    // Runs the dialog on this thread and drive on another with the dialog's
    // handle; the dialog is exited afterwards if drive left it open.
    INT_PTR run(const std::function<void(HWND)>& drive)
    {
        const DWORD dialog_thread = GetCurrentThreadId();
        std::thread driver([&] {
            HWND found = nullptr;
            // This thread's dialog (other tests' may be open meanwhile), once
            // shown: its opening has run and its controls are all there.
            eventually([&] { return (found = panel_of(dialog_thread)) != nullptr && IsWindowVisible(found); });
            EXPECT_NE(found, nullptr) << "no control panel";
            if (found != nullptr) {
                drive(found);
                if (IsWindow(found))
                    PostMessageA(found, WM_COMMAND, IDOK, 0);
            }
        });
        const INT_PTR result = panel.run(GetModuleHandleA(nullptr));
        driver.join();
        return result;
    }

    static HWND item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
    static std::string text(HWND dialog, int id) { return text_of(item(dialog, id)); }
    static void press(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    Error_box_recorder boxes;
    Seeded_random seeded;
    Server server{seeded, Server_settings{.port = 0, .run_update_loop = false}};
    Control_panel panel{server};
};

TEST_F(Win32_control_panel, OpensWithTheDefaultsAndTheNumberOfBasesStaysFromOneToNine)
{
    run([&](HWND dialog) {
        struct Check {
            int id;
            const char* text;
            bool checked;
        };
        for (const Check& check : {Check{1004, "Explore", true}, Check{1010, "Attrition", true},
                                   Check{1011, "Disrupt", false}, Check{1012, "Hide Enemy Vectors", true},
                                   Check{1013, "Group Bases", true}}) {
            EXPECT_EQ(text(dialog, check.id), check.text);
            EXPECT_EQ(IsDlgButtonChecked(dialog, check.id) == BST_CHECKED, check.checked) << check.text;
        }
        EXPECT_EQ(text(dialog, 1007), "2");
        EXPECT_EQ(text(dialog, 1000), "0");
        EXPECT_EQ(text(dialog, 1003), "Stopped");
        EXPECT_EQ(text(dialog, 1), "Exit");
        EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), 1);
        EXPECT_TRUE(IsWindowEnabled(item(dialog, 1001)));
        EXPECT_FALSE(IsWindowEnabled(item(dialog, 1002)));
        EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), 0);

        // The arrow keys in the read-only field move the up-down control.
        HWND field = item(dialog, 1007);
        for (int step = 0; step < 12; ++step)
            SendMessageA(field, WM_KEYDOWN, VK_UP, 0);
        EXPECT_EQ(text(dialog, 1007), "9");
        for (int step = 0; step < 12; ++step)
            SendMessageA(field, WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(text(dialog, 1007), "1");
        SendMessageA(field, WM_CHAR, '7', 0);
        EXPECT_EQ(text(dialog, 1007), "1");
    });
}

TEST_F(Win32_control_panel, StartUsesTheOptionsStopStopsAndTheButtonsSwitch)
{
    run([&](HWND dialog) {
        // The server opens with the dialog.
        Scripted_client client(server.port());
        ASSERT_EQ(client.join(), 0);
        EXPECT_TRUE(eventually([&] { return text(dialog, 1000) == "1"; }));
        SendMessageA(item(dialog, 1008), UDM_SETPOS, 0, MAKELPARAM(5, 0));
        SendMessageA(item(dialog, 1004), BM_SETCHECK, BST_UNCHECKED, 0);
        press(dialog, 1001);
        EXPECT_TRUE(server.running());
        EXPECT_EQ(text(dialog, 1003), "Running");
        EXPECT_FALSE(IsWindowEnabled(item(dialog, 1001)));
        EXPECT_TRUE(IsWindowEnabled(item(dialog, 1002)));
        const auto board = client.next_message();
        ASSERT_TRUE(board);
        EXPECT_EQ(board->header, "0 1");  // explore off, hide enemy vectors on
        int bases = 0;
        for (const Wire_cell& cell : board->cells)
            bases += cell.is_base;
        EXPECT_EQ(bases, 5);

        press(dialog, 1002);
        EXPECT_FALSE(server.running());
        EXPECT_EQ(text(dialog, 1003), "Stopped");
        EXPECT_TRUE(IsWindowEnabled(item(dialog, 1001)));
        EXPECT_FALSE(IsWindowEnabled(item(dialog, 1002)));
    });
}

TEST_F(Win32_control_panel, POrThePauseKeyPausesAndResumesWhicheverControlHasTheKeys)
{
    run([&](HWND dialog) {
        Scripted_client client(server.port());
        ASSERT_EQ(client.join(), 0);
        ASSERT_TRUE(counts(server, 1));
        // Keys come through the dialog's loop, to the control they are for.
        const auto key = [&](int id, WPARAM code) { PostMessageA(item(dialog, id), WM_KEYDOWN, code, 1); };
        key(1004, 'P');
        EXPECT_FALSE(eventually([&] { return server.paused(); }, std::chrono::milliseconds(300)));
        EXPECT_EQ(text(dialog, 1003), "Stopped");

        press(dialog, 1001);
        ASSERT_TRUE(server.running());
        key(1004, 'P');
        EXPECT_TRUE(eventually([&] { return server.paused() && text(dialog, 1003) == "Paused"; }));
        key(1001, VK_PAUSE);
        EXPECT_TRUE(eventually([&] { return !server.paused() && text(dialog, 1003) == "Running"; }));
        key(1, 'P');
        EXPECT_TRUE(eventually([&] { return server.paused() && text(dialog, 1003) == "Paused"; }));
        // Stop ends the pause; the dialog is still open.
        press(dialog, 1002);
        EXPECT_FALSE(server.paused());
        EXPECT_TRUE(IsWindow(dialog));
    });
}

TEST_F(Win32_control_panel, EscapeDoesNothingEnterExitsAndTellsTheClients)
{
    std::optional<Scripted_client> client;
    const INT_PTR result = run([&](HWND dialog) {
        client.emplace(server.port());
        ASSERT_EQ(client->join(), 0);
        ASSERT_TRUE(counts(server, 1));
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(IsWindow(dialog));
        // Enter in a check box presses the default button.
        SetFocus(item(dialog, 1004));
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(eventually([&] { return !IsWindow(dialog); }));
    });
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->next_word(), protocol::shut_down_word);
}

TEST_F(Win32_control_panel, ClosingTheDialogExitsWithNought)
{
    EXPECT_EQ(run([&](HWND dialog) { SendMessageA(dialog, WM_CLOSE, 0, 0); }), 0);
}

// Every text is whole in this system's dialog font: each static text, check
// box and frame title is as wide as its text needs and lies inside the dialog.
TEST_F(Win32_control_panel, TextsFitTheirControls)
{
    run([&](HWND dialog) {
        RECT inside;
        GetClientRect(dialog, &inside);
        HDC context = GetDC(dialog);
        HGDIOBJ before = SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
        int checked = 0;
        for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
            char kind[64] = {};
            GetClassNameA(control, kind, sizeof kind);
            const std::string text = text_of(control);
            RECT place;
            GetWindowRect(control, &place);
            MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&place), 2);
            SCOPED_TRACE(std::string(kind) + " \"" + text + "\"");
            EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= inside.right && place.bottom <= inside.bottom);
            if (text.empty())
                continue;
            SIZE needed{};
            GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &needed);
            const LONG style = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
            int room = place.right - place.left;
            if (std::string(kind) == "Button" && style == BS_AUTOCHECKBOX)
                room -= GetSystemMetrics(SM_CXMENUCHECK) + 2;
            else if (std::string(kind) == "Button" && style == BS_GROUPBOX)
                room -= 16;  // the frame's corner left and right of its title
            EXPECT_GE(room, needed.cx);
            EXPECT_GE(place.bottom - place.top, std::string(kind) == "Static" ? needed.cy - 2 : 0);
            ++checked;
        }
        SelectObject(context, before);
        ReleaseDC(dialog, context);
        EXPECT_EQ(checked, 16);  // three buttons, five texts, the field, five check boxes, two frames
    });
}

}  // namespace
}  // namespace hexmarch::testing
