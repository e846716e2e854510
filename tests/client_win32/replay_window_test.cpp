// The Windows replay window on a small replay file made here: it plays into
// the GDI board bitmap, its Pause button, speed box, trackbar and keys
// drive the player, and a file cut short says so on the status line. The
// window is never shown; the controls' notifications are sent to it as the
// controls send them, and keys go through its message loop (dispatch).

#include "client/win32/client_ids.h"
#include "client/win32/replay_window.h"
#include "tests/support/replay_files.h"
#include "tests/support/scripted_server.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hexmarch::testing {
namespace {

using namespace std::chrono_literals;

class Replay_window_test : public ::testing::Test {
protected:
    Replay_window_test() { open(small_replay(), "small.hexreplay"); }
    ~Replay_window_test() override
    {
        window.reset();
        // A closed window leaves the quit message, which would end the next
        // test's loops at once.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void open(std::string bytes, const std::string& name, int dpi = 96)
    {
        window.reset();
        window = std::make_unique<Replay_window>(GetModuleHandleA(nullptr), std::move(bytes), name, dpi);
    }
    // The window thread's messages, as the program's loop handles them.
    bool pump_until(const std::function<bool()>& ready, std::chrono::milliseconds timeout = generous)
    {
        return eventually(
            [&] {
                pump();
                return ready();
            },
            timeout);
    }
    void pump()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            window->dispatch(message);
    }
    void click(HWND button)
    {
        SendMessageA(window->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
    void choose_speed(const char* text)
    {
        HWND box = window->speed_box();
        const LRESULT index = SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text));
        ASSERT_NE(index, CB_ERR) << text;
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(window->handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(box));
    }
    // The trackbar moved to value as a drag does: held, then let go.
    void drag_slider(int value, bool let_go = true)
    {
        HWND slider = window->slider();
        SendMessageA(slider, TBM_SETPOS, TRUE, value);
        SendMessageA(window->handle(), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, value), reinterpret_cast<LPARAM>(slider));
        if (!let_go)
            return;
        SendMessageA(window->handle(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, value),
                     reinterpret_cast<LPARAM>(slider));
        SendMessageA(window->handle(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    }
    // Posted to the control with the focus, as the keyboard would.
    void press(HWND target, UINT message, WPARAM key)
    {
        PostMessageA(target, message, key, 0);
        pump();
    }
    std::string state() const { return window->status_line().text(Status_part::state); }
    std::string text(HWND control) const
    {
        char buffer[64] = {};
        GetWindowTextA(control, buffer, sizeof buffer);
        return buffer;
    }
    std::uint32_t pixel_of(int column, int row) const
    {
        const Board_bitmap& bitmap = window->bitmap();
        const Cell& cell = window->player().board().cell(column, row);
        const std::vector<std::uint32_t> pixels = bitmap.pixels();
        return pixels[static_cast<std::size_t>(bitmap.to_device(cell.y + 12)) * bitmap.device_size().cx +
                      bitmap.to_device(cell.x + 12)];
    }

    std::unique_ptr<Replay_window> window;
};

TEST_F(Replay_window_test, PlaysTheFileIntoTheBoardToTheEndAndOpensTheScore)
{
    Replay_player& player = window->player();
    ASSERT_EQ(player.damage(), "");
    EXPECT_EQ(SendMessageA(window->slider(), TBM_GETRANGEMAX, 0, 0), 200);
    EXPECT_EQ(state(), "Replay 0:00 of 0:20, x1");
    EXPECT_EQ(window->status_line().text(Status_part::server), "small.hexreplay");
    // Red's cell on row 20 looks as Red's do, not as White's on row 5.
    EXPECT_EQ(pixel_of(10, 20), pixel_of(11, 20));
    EXPECT_NE(pixel_of(10, 20), pixel_of(11, 5));
    ASSERT_EQ(window->side_panel().rows().size(), 2u);
    EXPECT_EQ(window->side_panel().rows()[1].name, "Ann");

    // At x16 the 20 s go by in little over a second, and the won game
    // opens the score screen with the whole game's chart.
    choose_speed("x16");
    EXPECT_EQ(player.speed(), 16);
    ASSERT_TRUE(pump_until([&] { return window->score_screen().shown(); }, 15s));
    EXPECT_TRUE(player.at_end());
    EXPECT_EQ(state(), "Replay 0:20 of 0:20, x16, White wins");
    EXPECT_EQ(SendMessageA(window->slider(), TBM_GETPOS, 0, 0), 200);
    EXPECT_EQ(text(window->pause_button()), "Play");
    EXPECT_EQ(window->score_screen().text(CLIENT_SCORE_LENGTH), "Game length: 0:20");
    EXPECT_EQ(window->score_screen().text(CLIENT_SCORE_WINNER).find("White"), 0u);
    // Every Red cell drawn in White's colour now.
    for (int column = 10; column < 16; ++column)
        EXPECT_EQ(pixel_of(column, 20), pixel_of(11, 5)) << column;

    // Play at the end plays it again from the start.
    click(window->pause_button());
    EXPECT_EQ(player.position_ms(), 0u);
    EXPECT_FALSE(player.paused());
    EXPECT_NE(pixel_of(10, 20), pixel_of(11, 5));
}

TEST_F(Replay_window_test, PauseTheSliderAndTheKeysMoveThePlayer)
{
    Replay_player& player = window->player();
    click(window->pause_button());
    EXPECT_TRUE(player.paused());
    EXPECT_EQ(text(window->pause_button()), "Play");
    const std::uint32_t held = player.position_ms();
    pump_until([] { return false; }, 300ms);
    EXPECT_EQ(player.position_ms(), held);
    EXPECT_NE(state().find("Paused"), std::string::npos) << state();

    // 2.5 s: two of Red's cells taken, drawn in White's colour.
    drag_slider(25);
    EXPECT_EQ(player.position_ms(), 2500u);
    EXPECT_EQ(player.board().cell(11, 20).owner, 2);
    EXPECT_EQ(player.board().cell(12, 20).owner, 0);
    EXPECT_EQ(pixel_of(11, 20), pixel_of(11, 5));
    EXPECT_NE(pixel_of(12, 20), pixel_of(11, 5));
    EXPECT_EQ(state(), "Replay 0:02 of 0:20, x1, Paused");

    // The keys act wherever the focus is: on the trackbar, on the button.
    press(window->slider(), WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(player.position_ms(), 0u);
    EXPECT_EQ(player.board().cell(11, 20).owner, 0);
    EXPECT_EQ(SendMessageA(window->slider(), TBM_GETPOS, 0, 0), 0);
    press(window->handle(), WM_CHAR, '+');
    press(window->speed_box(), WM_CHAR, '+');
    EXPECT_EQ(player.speed(), 4);
    EXPECT_EQ(text(window->speed_box()), "x4");
    press(window->handle(), WM_CHAR, '-');
    EXPECT_EQ(player.speed(), 2);
    // Space plays once, whichever control has the focus.
    press(window->pause_button(), WM_KEYDOWN, VK_SPACE);
    EXPECT_FALSE(player.paused());
    press(window->slider(), WM_KEYDOWN, VK_SPACE);
    EXPECT_TRUE(player.paused());
    press(window->handle(), WM_KEYDOWN, VK_END);
    EXPECT_TRUE(player.at_end());
    EXPECT_EQ(player.board().cell(15, 20).owner, 2);

    // While the thumb is held the replay stands where it shows.
    press(window->handle(), WM_KEYDOWN, VK_HOME);
    click(window->pause_button());
    ASSERT_FALSE(player.paused());
    drag_slider(50, false);
    pump_until([] { return false; }, 300ms);
    EXPECT_EQ(player.position_ms(), 5000u);
    SendMessageA(window->handle(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(window->slider()));
    EXPECT_TRUE(pump_until([&] { return player.position_ms() > 5000u; }, 5s));
}

TEST_F(Replay_window_test, ACutFilePlaysToTheDamageAndSaysSo)
{
    const std::string whole = small_replay();
    open(whole.substr(0, whole.size() - 30), "cut.hexreplay");
    Replay_player& player = window->player();
    ASSERT_NE(player.damage(), "");
    EXPECT_LT(player.length_ms(), 20000u);
    press(window->handle(), WM_KEYDOWN, VK_END);
    EXPECT_TRUE(player.at_end());
    EXPECT_NE(state().find("the file is damaged at byte"), std::string::npos) << state();
    EXPECT_NE(state().find("plays no further"), std::string::npos) << state();
    // What came before the damage is on the board.
    for (int column = 10; column < 16; ++column)
        EXPECT_EQ(pixel_of(column, 20), pixel_of(11, 5)) << column;

    // A file with nothing to play opens on the empty board and says why.
    open("hello\n", "text.hexreplay");
    EXPECT_NE(state().find("not a replay file"), std::string::npos) << state();
    press(window->handle(), WM_KEYDOWN, VK_SPACE);
    EXPECT_EQ(window->player().position_ms(), 0u);
}

// The board at the scale, the controls' row under it and within its width,
// the panel beside it and the status line below, all inside the window.
void expect_laid_out_at(const Replay_window& window, int dpi)
{
    SCOPED_TRACE(dpi);
    const SIZE board = window.bitmap().device_size();
    EXPECT_EQ(board.cx, MulDiv(Board_bitmap::width, dpi, 96));
    RECT area;
    GetClientRect(window.handle(), &area);
    RECT status;
    GetWindowRect(window.status_line().handle(), &status);
    MapWindowPoints(nullptr, window.handle(), reinterpret_cast<POINT*>(&status), 2);
    EXPECT_GE(area.right, board.cx + MulDiv(Side_panel::base_width, dpi, 96));
    EXPECT_EQ(status.bottom, area.bottom);
    for (HWND control : {window.pause_button(), window.speed_box(), window.slider(), window.score_button()}) {
        RECT place;
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, window.handle(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_GE(place.top, board.cy) << GetDlgCtrlID(control);
        EXPECT_LE(place.bottom, status.top) << GetDlgCtrlID(control);
        EXPECT_LE(place.right, board.cx) << GetDlgCtrlID(control);
        EXPECT_GE(place.bottom - place.top, MulDiv(16, dpi, 96)) << GetDlgCtrlID(control);
    }
}

TEST_F(Replay_window_test, AtAMonitorsScaleItIsLaidOutLargerAndFollowsAChangeOfMonitor)
{
    open(small_replay(), "small.hexreplay", 144);
    expect_laid_out_at(*window, 144);
    drag_slider(25);
    EXPECT_EQ(pixel_of(11, 20), pixel_of(11, 5));

    // Moved to a monitor at 96 DPI: the board is drawn again at its scale.
    RECT suggested{0, 0, 800, 600};
    SendMessageA(window->handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(96, 96),
                 reinterpret_cast<LPARAM>(&suggested));
    expect_laid_out_at(*window, 96);
    EXPECT_EQ(pixel_of(11, 20), pixel_of(11, 5));
    EXPECT_NE(pixel_of(12, 20), pixel_of(11, 5));
}

}  // namespace
}  // namespace hexmarch::testing
