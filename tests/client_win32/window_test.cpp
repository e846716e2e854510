// The Windows client's window and its GDI board bitmap, with the menu,
// boxes and icons of the resources linked into this test, over a server
// played by the test over the wire, extension lines and all: the status
// line's states (the same table as the other window's), the game-over
// banner, the Help boxes. The window is never shown; its messages are sent
// or posted to it.

#include "client/client.h"
#include "client/controls.h"
#include "client/how_to_play_words.h"
#include "client/renderer.h"
#include "client/side_list.h"
#include "client/win32/board_bitmap.h"
#include "client/win32/main_window.h"
#include "game/board.h"
#include "game/cell.h"
#include "protocol/encode.h"
#include "tests/support/scripted_server.h"
#include "tests/support/status_line_cases.h"
#include "tests/support/thread_windows.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch::testing {
namespace {

std::uint32_t rgb(Colour colour)
{
    return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

// Handles the window thread's messages until ready() holds, as the
// program's loop does (dispatch) when there is a window.
bool pumped_until(const std::function<bool()>& ready, Main_window* window = nullptr)
{
    return eventually([&] {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (window != nullptr) {
                window->dispatch(message);
                continue;
            }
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

TEST(Board_bitmap, AtAMonitorsScaleTheCellsAreDrawnLargerInTheSamePlaces)
{
    Board board;
    Board_bitmap bitmap(board, 144);
    const SIZE size = bitmap.device_size();
    EXPECT_EQ(size.cx, 1496);
    EXPECT_EQ(size.cy, 1028);
    Cell& base = board.cell(20, 10);
    base.explored = true;
    base.height = 50;
    base.owner = 3;
    base.troops = 100;
    base.is_base = 1;
    base.base_size = 100;
    Cell& water = board.cell(10, 5);
    water.explored = true;
    water.height = -50;
    const Cell* changed[] = {&water, &base};
    bitmap.draw_cells(changed);
    const std::vector<std::uint32_t> pixels = bitmap.pixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size.cx) * size.cy);
    const auto pixel = [&](int board_x, int board_y) {
        return pixels[static_cast<std::size_t>(bitmap.to_device(board_y)) * size.cx + bitmap.to_device(board_x)];
    };
    EXPECT_EQ(pixel(base.x + 12, base.y + 12), rgb(side_colours[3]));
    EXPECT_EQ(pixel(water.x + 12, water.y + 12), 146u);
    // The disc 17 board pixels across is about 25 device pixels across.
    const int cx = bitmap.to_device(base.x + 12), cy = bitmap.to_device(base.y + 12);
    EXPECT_EQ(pixels[static_cast<std::size_t>(cy) * size.cx + cx + 11], rgb(side_colours[3]));
    EXPECT_EQ(bitmap.to_board(bitmap.to_device(431)), 431);
}

// The window over a server played by the test.
class Window_on_server {
public:
    Window_on_server()
    {
        client.server_host = "127.0.0.1";
        window.emplace(client, GetModuleHandleA(nullptr));
    }
    ~Window_on_server()
    {
        window.reset();
        // A closed window leaves the quit message, which would end the next
        // test's dialog loops at once.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND handle() const { return window->handle(); }
    bool pump_until(const std::function<bool()>& ready) { return pumped_until(ready, &*window); }

    // Starts the link and accepts its command connection; then answer runs
    // on a thread of its own while the window's messages are handled.
    void start() 
    {
        client.start_server_link();
        server.accept_client();
    }
    void on_connect(const std::function<void()>& answer)
    {
        auto answered = std::async(std::launch::async, answer);
        EXPECT_TRUE(pump_until([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        answered.get();
    }
    // Starts the link and answers its "connect", as a server would.
    void join(std::int32_t side = 2)
    {
        start();
        on_connect([&] { server.answer_connect(side); });
        EXPECT_TRUE(pump_until([&] { return client.board.own_side == side; }));
    }

    std::string part(Status_part which) const { return window->status_line().text(which); }

    Box_recorder boxes;  // a lost server's box
    Scripted_server server;
    Client client{server.port()};
    std::optional<Main_window> window;
};

class Win32_window : public ::testing::Test, public Window_on_server {};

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
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    const auto item_text = [](HMENU in, UINT id, UINT by) {
        char text[64] = {};
        GetMenuStringA(in, id, text, sizeof text, by);
        return std::string(text);
    };
    const char* const headings[] = {"&File", "&Game", "&View", "&Help"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(item_text(menu, i, MF_BYPOSITION), headings[i]);
    EXPECT_EQ(item_text(GetSubMenu(menu, 0), 105, MF_BYCOMMAND), "E&xit");
    const char* const game[] = {"&Play against the computer...", "&Join a game...", "S&tart the game I opened",
                                "&New game", "&Leave"};
    ASSERT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(item_text(GetSubMenu(menu, 1), i, MF_BYPOSITION), game[i]);
    // Leave while in a game; New game only after one of this window's own.
    EXPECT_EQ(GetMenuState(GetSubMenu(menu, 1), 123, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(GetSubMenu(menu, 1), 122, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(item_text(GetSubMenu(menu, 2), 124, MF_BYCOMMAND), "&Outline cells by owner");
    EXPECT_EQ(item_text(GetSubMenu(GetSubMenu(menu, 2), 1), 125, MF_BYCOMMAND), "Scale with the &window");
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 3)), 2);
    EXPECT_EQ(item_text(GetSubMenu(menu, 3), 0, MF_BYPOSITION), "&How to play");
    EXPECT_EQ(item_text(GetSubMenu(menu, 3), 104, MF_BYCOMMAND), "&About ...");

    // One pixel larger than the board picture each way, as the bitmap is,
    // the side panel beside it and the status line below both.
    RECT area;
    GetClientRect(handle(), &area);
    EXPECT_EQ(area.right, Board_bitmap::width + Side_panel::base_width);
    RECT beside;
    GetWindowRect(window->side_panel().handle(), &beside);
    MapWindowPoints(nullptr, handle(), reinterpret_cast<POINT*>(&beside), 2);
    EXPECT_EQ(beside.left, Board_bitmap::width);
    EXPECT_EQ(beside.right, area.right);
    const HWND line = window->status_line().handle();
    RECT under;
    GetWindowRect(line, &under);
    MapWindowPoints(nullptr, handle(), reinterpret_cast<POINT*>(&under), 2);
    EXPECT_GT(window->status_line().height(), 10);
    EXPECT_EQ(area.bottom, Board_bitmap::height + window->status_line().height());
    EXPECT_EQ(under.top, Board_bitmap::height);
    EXPECT_EQ(under.right - under.left, area.right);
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

TEST(Win32_window_scaled, At144DpiTheBoardFillsALargerAreaAndClicksCarryBoardPixels)
{
    Scripted_server server;
    Client client(server.port());
    client.server_host = "127.0.0.1";
    Main_window window(client, GetModuleHandleA(nullptr), 144);
    RECT area;
    GetClientRect(window.handle(), &area);
    // The panel at the same scale.
    EXPECT_EQ(area.right, 1496 + 375);
    EXPECT_EQ(area.bottom, 1028 + window.status_line().height());
    // What the window paints is the bitmap at its scale, the grey board's
    // last cell near the far corner.
    {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP picture = CreateCompatibleBitmap(screen, 1496, 1028);
        HGDIOBJ before = SelectObject(memory, picture);
        window.paint(memory, RECT{0, 0, 1496, 1028});
        const Cell& last = client.board.cell(54, 27);
        const COLORREF seen = GetPixel(memory, window.bitmap().to_device(last.x + 12), window.bitmap().to_device(last.y + 12));
        EXPECT_EQ(seen, RGB(unexplored_grey.red, unexplored_grey.green, unexplored_grey.blue));
        SelectObject(memory, before);
        DeleteObject(picture);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    client.start_server_link();
    server.accept_client();
    std::thread answer([&] { server.answer_connect(2); });
    EXPECT_TRUE(pumped_until([&] { return client.board.own_side == 2; }, &window));
    answer.join();
    SendMessageA(window.handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(150, 90));
    EXPECT_EQ(server.command_line(), "mouse 0 100 60\n");
    SendMessageA(window.handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1494, 1026));
    SendMessageA(window.handle(), WM_CHAR, 'a', 0);
    EXPECT_EQ(server.command_line(), "key 97 996 684\n");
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

TEST_F(Win32_window, AboutBoxIsModalOverTheWindowAndClosesByOkEscapeOrItsCloseButton)
{
    struct Way {
        const char* name;
        UINT message;
        WPARAM first;
    };
    // Posted as the user's keys and clicks arrive, for the box's own loop.
    const Way ways[] = {
        {"Escape", WM_KEYDOWN, VK_ESCAPE},
        {"close button", WM_SYSCOMMAND, SC_CLOSE},
        {"Enter", WM_KEYDOWN, VK_RETURN},
    };
    SetWindowPos(handle(), nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const DWORD window_thread = GetCurrentThreadId();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::thread user([&] {
            HWND box = nullptr;
            ASSERT_TRUE(eventually([&] { return (box = thread_window(window_thread, "About")) != nullptr; }));
            EXPECT_NE(FindWindowExA(box, nullptr, "Static", "Hexmarch Client Version 1.0"), nullptr);
            EXPECT_NE(SendMessageA(GetDlgItem(box, 2), STM_GETICON, 0, 0), 0);
            // Owned by the window, which waits meanwhile, and over its middle.
            EXPECT_EQ(GetWindow(box, GW_OWNER), handle());
            EXPECT_FALSE(IsWindowEnabled(handle()));
            RECT over, own;
            GetWindowRect(handle(), &over);
            GetWindowRect(box, &own);
            EXPECT_NEAR((own.left + own.right) / 2, (over.left + over.right) / 2, 2);
            EXPECT_NEAR((own.top + own.bottom) / 2, (over.top + over.bottom) / 2, 2);
            // Keys go to the control with the focus, OK.
            PostMessageA(way.message == WM_KEYDOWN ? GetDlgItem(box, IDOK) : box, way.message, way.first, 0);
            EXPECT_TRUE(eventually([&] { return !IsWindow(box); })) << "the box stayed open";
        });
        // The box's own loop runs here until it closes.
        SendMessageA(handle(), WM_COMMAND, 104, 0);
        user.join();
        EXPECT_TRUE(IsWindowEnabled(handle()));
    }
}

TEST_F(Win32_window, HowToPlayListsTheControlsAndLeavesTheBoardPlaying)
{
    join();
    SendMessageA(handle(), WM_COMMAND, 106, 0);
    const HWND box = window->how_to_play();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(IsWindowVisible(box));
    char title[64] = {};
    GetWindowTextA(box, title, sizeof title);
    EXPECT_STREQ(title, "How to play");
    const auto text_of = [](HWND control) {
        std::string text(static_cast<std::size_t>(GetWindowTextLengthA(control)), '\0');
        GetWindowTextA(control, text.data(), static_cast<int>(text.size()) + 1);
        return text;
    };
    EXPECT_EQ(text_of(GetDlgItem(box, 111)), how_to_play_opening);
    EXPECT_EQ(text_of(GetDlgItem(box, 113)), how_to_play_closing);
    const HWND list = GetDlgItem(box, 112);
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), static_cast<LRESULT>(controls.size()));
    for (std::size_t row = 0; row < controls.size(); ++row) {
        for (int column = 0; column < 2; ++column) {
            char cell[160] = {};
            LVITEMA item{};
            item.iSubItem = column;
            item.pszText = cell;
            item.cchTextMax = sizeof cell;
            SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
            EXPECT_EQ(std::string(cell), column == 0 ? controls[row].input : controls[row].effect);
        }
    }
    // A second choice raises the same box; nothing is modal, and the board
    // still takes presses.
    SendMessageA(handle(), WM_COMMAND, 106, 0);
    EXPECT_EQ(window->how_to_play(), box);
    EXPECT_TRUE(IsWindowEnabled(handle()));
    SendMessageA(handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(50, 60));
    EXPECT_EQ(server.command_line(), "mouse 0 50 60\n");
    // Escape, through the window's loop, closes it.
    PostMessageA(GetDlgItem(box, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(pump_until([&] { return !IsWindow(box); }));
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

namespace hexmarch::testing {
namespace {

// The window, and a board for the server with one base of side 2.
class Status_window : public Window_on_server {
public:
    Status_window()
    {
        put_status_base(source, side);
    }

    // For the table of states (tests/support/status_line_cases.h).
    void connecting() { start(); }
    void joined() { join(side); }

    // The sides in play, as our server names them to a new player, then a
    // game.
    void play(const std::string& before_board = {})
    {
        join(side);
        server.send(status_player_lines(side) + before_board);
        server.send_board(source);
        source.clear_changes();
        server.send_changes(source);
        ASSERT_TRUE(pump_until([&] { return client.status.facts().board_seen; }));
        // The whole board is drawn on the window thread after it was
        // stored: until then the picture is the grey one.
        const Cell& base = source.cell(20, 10);
        if (!source.explore) {
            ASSERT_TRUE(
                pump_until([&] { return at(painted(), base.x + 12, base.y + 12) == rgb(side_colours[side]); }));
        }
    }

    // The window's picture as it paints it, 0x00RRGGBB row by row.
    std::vector<std::uint32_t> painted()
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = Board_bitmap::width;
        info.bmiHeader.biHeight = -Board_bitmap::height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ before = SelectObject(memory, picture);
        window->paint(memory, RECT{0, 0, Board_bitmap::width, Board_bitmap::height});
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        std::vector<std::uint32_t> copy(pixels, pixels + Board_bitmap::width * Board_bitmap::height);
        SelectObject(memory, before);
        DeleteDC(memory);
        DeleteObject(picture);
        for (std::uint32_t& pixel : copy)
            pixel &= 0xffffffu;
        return copy;
    }
    static std::uint32_t at(const std::vector<std::uint32_t>& picture, int x, int y)
    {
        return picture[static_cast<std::size_t>(y) * Board_bitmap::width + x];
    }

    const std::int32_t side = 2;
    Board source;
};

TEST(Status_line, EachStateOfTheGameAndTheLink)
{
    const Joined_status_texts joined;
    for (const auto& row : status_line_cases<Status_window>()) {
        SCOPED_TRACE(row.state);
        Status_window w;
        row.reach(w);
        EXPECT_TRUE(w.pump_until([&] { return w.part(Status_part::state) == row.state; }))
            << w.part(Status_part::state);
        EXPECT_EQ(w.part(Status_part::server), joined.server);
        EXPECT_EQ(!w.window->game_over_banner().text().empty(), row.banner);
        if (row.joined) {
            EXPECT_EQ(w.part(Status_part::side), joined.side);
            EXPECT_EQ(w.window->status_line().swatch(), 2);
            EXPECT_EQ(w.part(Status_part::cells), joined.cells);
            EXPECT_EQ(w.part(Status_part::troops), joined.troops);
            EXPECT_EQ(w.part(Status_part::players), joined.players);
            EXPECT_EQ(w.window->status_line().players_tip(), joined.players_tip);
        } else {
            EXPECT_EQ(w.part(Status_part::cells), "");
        }
    }
}

class Game_over : public ::testing::Test, public Status_window {};

TEST_F(Game_over, IsPaintedOverTheBoardUntilTheNextBoard)
{
    play();
    const int cx = Board_bitmap::width / 2, cy = Board_bitmap::height / 2;
    const std::uint32_t board_centre = at(painted(), cx, cy);
    server.send(protocol::encode_game_over(side));
    ASSERT_TRUE(pump_until([&] { return !window->game_over_banner().text().empty(); }));
    const std::string text = window->game_over_banner().text();
    EXPECT_NE(text.find("White"), std::string::npos) << text;
    EXPECT_NE(text.find("wins"), std::string::npos) << text;
    // A dark box at the top of the board across its middle, with white
    // text on it.
    HDC screen = GetDC(handle());
    const RECT box = window->game_over_banner().box(screen);
    ReleaseDC(handle(), screen);
    EXPECT_NEAR((box.left + box.right) / 2, cx, 2);
    EXPECT_EQ(box.top, 8);
    EXPECT_LT(box.bottom, cy);
    const std::vector<std::uint32_t> picture = painted();
    EXPECT_EQ(at(picture, box.left + 3, box.top + 3), 0x1e1e1eu);
    int white = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            white += at(picture, x, y) == 0xffffffu ? 1 : 0;
    EXPECT_GT(white, 20) << "no text on the banner";
    // Presses still reach the server through it.
    SendMessageA(handle(), WM_RBUTTONDOWN, 0, MAKELPARAM(cx, cy));
    EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_right, cx, cy));

    server.send_board(source);
    EXPECT_TRUE(pump_until([&] { return window->game_over_banner().text().empty(); }));
    EXPECT_EQ(at(painted(), cx, cy), board_centre);
}

}  // namespace
}  // namespace hexmarch::testing

namespace hexmarch::testing {
namespace {

class Side_panel_shown : public ::testing::Test, public Status_window {};

TEST_F(Side_panel_shown, ListsTheSidesInPlayWithTheirNamesAndHidesOthersFiguresInTheFog)
{
    EXPECT_TRUE(window->side_panel().rows().empty());
    source.explore = true;
    source.cell(20, 10).explored = true;
    Cell& enemy = source.cell(40, 20);
    enemy.owner = 0;
    enemy.is_base = 1;
    enemy.base_size = 100;
    enemy.troops = 30;
    play();
    // Red and White in play, and the side that left after play() named it.
    ASSERT_TRUE(pump_until([&] { return window->side_panel().rows().size() == 3; }))
        << window->side_panel().rows().size();
    auto rows = window->side_panel().rows();
    EXPECT_EQ(rows[2].side, 4);
    EXPECT_EQ(rows[2].state, "left");
    EXPECT_EQ(side_row_heading(rows[0]), "Red: bot-1");
    EXPECT_EQ(side_row_figures(rows[0]), "figures hidden by the fog");
    EXPECT_EQ(side_row_heading(rows[1]), "White: Ann (you)");
    EXPECT_EQ(side_row_figures(rows[1]), "1 cell, 55 troops, 1 base");
    // A side that is out says so; the end shows everyone's figures.
    server.send(protocol::encode_side_out(0) + protocol::encode_game_over(side));
    ASSERT_TRUE(pump_until([&] { return side_row_figures(window->side_panel().rows()[0]).ends_with("out"); }));
    rows = window->side_panel().rows();
    EXPECT_EQ(side_row_figures(rows[0]), "1 cell, 30 troops, 1 base, out");
    EXPECT_EQ(side_row_figures(rows[1]), "1 cell, 55 troops, 1 base, winner");
    // It paints them: the own side's swatch in its colour.
    HDC screen = GetDC(window->side_panel().handle());
    HDC memory = CreateCompatibleDC(screen);
    RECT area;
    GetClientRect(window->side_panel().handle(), &area);
    HBITMAP picture = CreateCompatibleBitmap(screen, area.right, area.bottom);
    HGDIOBJ before = SelectObject(memory, picture);
    SendMessageA(window->side_panel().handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    int own_colour = 0;
    const Colour white = side_colours[2];
    for (int y = 0; y < area.bottom; ++y)
        for (int x = 0; x < 40; ++x)
            own_colour += GetPixel(memory, x, y) == RGB(white.red, white.green, white.blue) ? 1 : 0;
    SelectObject(memory, before);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(window->side_panel().handle(), screen);
    EXPECT_GT(own_colour, 50) << "no swatch of the own colour";
}

TEST_F(Side_panel_shown, TheScoreScreenComesAfterTheGameAndEscapeClosesIt)
{
    play();
    EXPECT_FALSE(window->score_screen().shown());
    server.send(protocol::encode_game_over(side));
    ASSERT_TRUE(pump_until([&] { return window->score_screen().shown(); }));
    const Score_screen& score = window->score_screen();
    EXPECT_EQ(score.text(161), "White (Ann) wins: you won!");
    EXPECT_EQ(score.text(162).rfind("Game length: ", 0), 0u) << score.text(162);
    EXPECT_EQ(GetWindow(score.handle(), GW_OWNER), handle());
    // A line for each side that held cells.
    ASSERT_EQ(score.chart().lines.size(), 1u);
    EXPECT_EQ(score.chart().lines[0].first, side);
    EXPECT_EQ(score.chart().most_cells, 1);
    // Escape reaches it through the window's loop, and it hides.
    PostMessageA(GetDlgItem(score.handle(), IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(pump_until([&] { return !window->score_screen().shown(); }));
    // The next game's end shows it again; a new board first takes it away.
    server.send_board(source);
    ASSERT_TRUE(pump_until([&] { return window->game_over_banner().text().empty(); }));
    server.send(protocol::encode_game_over(0));
    EXPECT_TRUE(pump_until([&] { return window->score_screen().shown(); }));
    EXPECT_EQ(score.text(161).rfind("Red (bot-1) wins", 0), 0u) << score.text(161);
}

TEST_F(Side_panel_shown, ZoomDrawsTheBoardLargerAndPressesStillCarryBoardPixels)
{
    play();
    EXPECT_EQ(window->zoom(), 100);
    const std::uint32_t base_colour = rgb(side_colours[2]);
    const Cell& base = client.board.cell(20, 10);
    struct Row {
        int item;
        int zoom;
    };
    // In, in, out, back to the board's own size.
    const Row rows[] = {{126, 125}, {126, 150}, {127, 125}, {128, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zoom);
        SendMessageA(handle(), WM_COMMAND, row.item, 0);
        EXPECT_EQ(window->zoom(), row.zoom);
        const SIZE size = window->bitmap().device_size();
        EXPECT_EQ(size.cx, MulDiv(Board_bitmap::width, row.zoom, 100));
        EXPECT_EQ(size.cy, MulDiv(Board_bitmap::height, row.zoom, 100));
        // The window grows with the board; the panel stays beside it.
        RECT area;
        GetClientRect(handle(), &area);
        EXPECT_EQ(area.right, size.cx + Side_panel::base_width);
        // The base's disc drawn where the zoom puts it.
        const std::vector<std::uint32_t> pixels = window->bitmap().pixels();
        const int x = window->bitmap().to_device(base.x + 12), y = window->bitmap().to_device(base.y + 12);
        EXPECT_EQ(pixels[static_cast<std::size_t>(y) * size.cx + x] & 0xffffffu, base_colour);
        SendMessageA(handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
        EXPECT_EQ(server.command_line(), protocol::encode_mouse(protocol::button_left, base.x + 12, base.y + 12));
    }
    EXPECT_NE(GetMenuState(GetMenu(handle()), 125, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);

    // Scaled with the window: twice the room, twice the board.
    SendMessageA(handle(), WM_COMMAND, 125, 0);
    EXPECT_EQ(GetMenuState(GetMenu(handle()), 125, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    RECT outer{0, 0, 2 * Board_bitmap::width + Side_panel::base_width,
               2 * Board_bitmap::height + window->status_line().height()};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0);
    SetWindowPos(handle(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(pump_until([&] { return window->zoom() == 200; })) << window->zoom();
    EXPECT_EQ(window->bitmap().device_size().cx, 2 * Board_bitmap::width);
}

TEST_F(Side_panel_shown, OutlineCellsByOwnerEdgesHeldCellsInTheirColour)
{
    play();
    const auto edge_pixels = [&] {
        const std::vector<std::uint32_t> pixels = window->bitmap().pixels();
        const Cell& base = client.board.cell(20, 10);
        int count = 0;
        // The hexagon's edge, off the disc in its middle.
        for (int y = base.y; y < base.y + 4; ++y)
            for (int x = base.x; x < base.x + 24; ++x)
                count += (pixels[static_cast<std::size_t>(y) * Board_bitmap::width + x] & 0xffffffu) ==
                                 rgb(side_colours[2])
                             ? 1
                             : 0;
        return count;
    };
    const int before = edge_pixels();
    SendMessageA(handle(), WM_COMMAND, 124, 0);
    EXPECT_TRUE(window->choices().outline_cells);
    EXPECT_EQ(GetMenuState(GetMenu(handle()), 124, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_TRUE(window->bitmap().look().outline_owners);
    EXPECT_GT(edge_pixels(), before);
    SendMessageA(handle(), WM_COMMAND, 124, 0);
    EXPECT_FALSE(window->bitmap().look().outline_owners);
    EXPECT_EQ(edge_pixels(), before);
}

}  // namespace
}  // namespace hexmarch::testing
