// The Windows client's window and its GDI board bitmap, with the menu and
// icons of the resources linked into this test, over a server played by
// the test. The window is never shown; its messages are sent to it.

#include "client/client.h"
#include "client/renderer.h"
#include "client/win32/board_bitmap.h"
#include "client/win32/main_window.h"
#include "game/board.h"
#include "game/cell.h"
#include "tests/support/scripted_server.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

namespace hexmarch::testing {
namespace {

std::uint32_t rgb(Colour colour)
{
    return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

// Handles the window thread's posted messages until ready() holds.
bool pumped_until(const std::function<bool()>& ready)
{
    return eventually([&] {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return ready();
    });
}

TEST(Board_bitmap, CellsShowTheirTerrainTroopsAndBaseThroughGdi)
{
    Board board;
    Board_bitmap bitmap(board);
    auto pixel = [&](int x, int y) { return bitmap.pixels()[static_cast<std::size_t>(y) * Board_bitmap::width + x]; };
    bitmap.draw_board();
    const Cell& grey = board.cell(3, 3);
    EXPECT_EQ(pixel(grey.x + 12, grey.y + 12), rgb(unexplored_grey));
    EXPECT_EQ(pixel(grey.x + 12, grey.y), rgb(black));  // the outline

    Cell& water = board.cell(10, 5);
    water.explored = true;
    water.height = -50;
    Cell& base = board.cell(20, 10);
    base.explored = true;
    base.height = 50;
    base.owner = 3;
    base.troops = 100;
    base.is_base = 1;
    base.base_size = 100;
    const Cell* changed[] = {&water, &base};
    bitmap.draw_cells(changed);
    EXPECT_EQ(pixel(water.x + 12, water.y + 12), (std::uint32_t{0} << 16) | 146);
    const int cx = base.x + 12, cy = base.y + 12;
    EXPECT_EQ(pixel(cx, cy), rgb(side_colours[3]));
    // A ring 21 across, 2 pixels thick, around a disc 17 across, on land.
    EXPECT_EQ(pixel(cx - 10, cy), rgb(black));
    EXPECT_EQ(pixel(cx + 9, cy), rgb(black));
    EXPECT_EQ(pixel(cx, cy - 10), rgb(black));
    EXPECT_EQ(pixel(base.x + 3, base.y + 12), (std::uint32_t{56} << 16) | (std::uint32_t{146} << 8));
    // Nothing beyond the board picture's last pixel is drawn.
    EXPECT_EQ(pixel(Board_bitmap::width - 1, Board_bitmap::height - 1), GetSysColor(COLOR_WINDOW) == 0
                  ? 0u
                  : (std::uint32_t{GetRValue(GetSysColor(COLOR_WINDOW))} << 16) |
                        (std::uint32_t{GetGValue(GetSysColor(COLOR_WINDOW))} << 8) | GetBValue(GetSysColor(COLOR_WINDOW)));
}

class Win32_window : public ::testing::Test {
protected:
    Win32_window()
    {
        client.server_host = "127.0.0.1";
        window.emplace(client, GetModuleHandleA(nullptr));
    }
    ~Win32_window() override
    {
        window.reset();
        // A closed window leaves the quit message, which would end the next
        // test's dialog loops at once.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND handle() const { return window->handle(); }

    // Starts the link and answers its "connect", as a server would.
    void join()
    {
        client.start_server_link();
        server.accept_client();
        std::thread answer([&] { server.answer_connect(2); });
        EXPECT_TRUE(pumped_until([&] { return client.board.own_side == 2; }));
        answer.join();
    }

    Scripted_server server;
    Client client{server.port()};
    std::optional<Main_window> window;
};

TEST_F(Win32_window, ClassTitleMenuAndClientAreaAsTheProgramHasThem)
{
    char name[64] = {};
    GetClassNameA(handle(), name, sizeof name);
    EXPECT_STREQ(name, "Hexmarch");
    GetWindowTextA(handle(), name, sizeof name);
    EXPECT_STREQ(name, "Hexmarch");
    EXPECT_EQ(GetWindowLongA(handle(), GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_NE(GetClassLongPtrA(handle(), GCLP_HICON), 0u);
    EXPECT_NE(GetClassLongPtrA(handle(), GCLP_HICONSM), 0u);

    HMENU menu = GetMenu(handle());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    const auto item_text = [](HMENU in, UINT id, UINT by) {
        char text[64] = {};
        GetMenuStringA(in, id, text, sizeof text, by);
        return std::string(text);
    };
    EXPECT_EQ(item_text(menu, 0, MF_BYPOSITION), "&File");
    EXPECT_EQ(item_text(menu, 1, MF_BYPOSITION), "&Help");
    EXPECT_EQ(item_text(GetSubMenu(menu, 0), 105, MF_BYCOMMAND), "E&xit");
    EXPECT_EQ(item_text(GetSubMenu(menu, 1), 104, MF_BYCOMMAND), "&About ...");

    // One pixel larger than the board picture each way, as the bitmap is.
    RECT area;
    GetClientRect(handle(), &area);
    EXPECT_EQ(area.right, Board_bitmap::width);
    EXPECT_EQ(area.bottom, Board_bitmap::height);
}

TEST_F(Win32_window, PressesAndCharactersBecomeCommandsAtThePointer)
{
    join();
    // A character before the pointer moved carries 0 0.
    SendMessageA(handle(), WM_CHAR, '1', 0);
    EXPECT_EQ(server.command_line(), "key 49 0 0\n");
    SendMessageA(handle(), WM_MOUSEMOVE, 0, MAKELPARAM(40, 60));
    SendMessageA(handle(), WM_CHAR, 'A', 0);
    EXPECT_EQ(server.command_line(), "key 97 40 60\n");
    SendMessageA(handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(130, 250));
    EXPECT_EQ(server.command_line(), "mouse 0 130 250\n");
    SendMessageA(handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(130, 250));
    EXPECT_EQ(server.command_line(), "mouse 1 130 250\n");
    SendMessageA(handle(), WM_RBUTTONDOWN, 0, MAKELPARAM(131, 251));
    EXPECT_EQ(server.command_line(), "mouse 2 131 251\n");
    // The pointer of the last press, not of the moment of typing.
    SendMessageA(handle(), WM_CHAR, 'a', 0);
    EXPECT_EQ(server.command_line(), "key 97 131 251\n");
}

TEST_F(Win32_window, ExitEndsTheLoopAndTheProgramWithoutDisconnect)
{
    join();
    SendMessageA(handle(), WM_COMMAND, 105, 0);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_TRUE(IsWindow(handle()));
    // The program's end: the window goes, then the connection.
    window.reset();
    client.end_server_link();
    EXPECT_TRUE(server.command_ends_silently());
}

TEST_F(Win32_window, ClosingTheWindowDisconnects)
{
    join();
    SendMessageA(handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle()));
    EXPECT_EQ(server.command_line(), "disconnect\n");
}

// The window among the thread's top-level windows with that title.
HWND thread_window(DWORD thread, const char* title)
{
    struct Search {
        const char* title;
        HWND found;
    } search{title, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            char text[64] = {};
            GetWindowTextA(window, text, sizeof text);
            if (std::string(text) != s->title)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(Win32_window, AboutBoxClosesOnlyWithOkAndLeavesTheWindowWorking)
{
    const DWORD window_thread = GetCurrentThreadId();
    std::thread user([&] {
        HWND box = nullptr;
        ASSERT_TRUE(eventually([&] { return (box = thread_window(window_thread, "About")) != nullptr; }));
        HWND line = FindWindowExA(box, nullptr, "Static", "Hexmarch Client Version 1.0");
        EXPECT_NE(line, nullptr);
        EXPECT_NE(SendMessageA(GetDlgItem(box, 2), STM_GETICON, 0, 0), 0);
        // No owner: the main window still takes input meanwhile.
        EXPECT_TRUE(IsWindowEnabled(handle()));
        SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
        SendMessageA(box, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(box)) << "Escape or the close button closed the box";
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(eventually([&] { return !IsWindow(box); }));
    });
    // The box's own loop runs here until it closes.
    SendMessageA(handle(), WM_COMMAND, 104, 0);
    user.join();
}

TEST_F(Win32_window, ANewBoardIsDrawnWholeOnTheWindowThread)
{
    join();
    Board sent;
    sent.initialise(false, true, true, false);  // explore off: every cell is seen
    for (Cell& cell : sent.cells)
        cell.height = -50;
    server.send_board(sent);
    const Cell& probe = sent.cell(30, 14);
    const auto centre = [&] {
        return window->bitmap().pixels()[static_cast<std::size_t>(probe.y + 12) * Board_bitmap::width + probe.x + 12];
    };
    EXPECT_TRUE(pumped_until([&] { return centre() == 146u; })) << std::hex << centre();
}

}  // namespace
}  // namespace hexmarch::testing
