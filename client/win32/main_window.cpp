#include "client/win32/main_window.h"

#include "client/client.h"
#include "client/win32/client_ids.h"
#include "client/win32/help_boxes.h"
#include "gui/win32/program_ids.h"
#include "common/exception.h"
#include "common/outermost.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace hexmarch {
namespace {

constexpr const char* class_name = "Hexmarch";
// The server link's requests: send "connect"; draw the whole new board.
constexpr UINT connect_message = WM_USER + 1;
constexpr UINT repaint_message = WM_APP + 2;
constexpr UINT_PTR status_timer = 1;
// Newer than the headers' Windows 7.
constexpr UINT dpi_changed_message = 0x02E0;
constexpr UINT status_interval = 200;  // ms

int screen_dpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

Main_window::Main_window(Client& owner, HINSTANCE program, int dpi)
    : client(owner), instance(program), board_bitmap(owner.board, dpi > 0 ? dpi : screen_dpi())
{
    WNDCLASSEXA type{};
    type.cbSize = sizeof type;
    type.style = CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = window_procedure;
    type.hInstance = instance;
    type.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(PROGRAM_LARGE_ICON));
    type.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(PROGRAM_SMALL_ICON));
    type.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    type.lpszMenuName = MAKEINTRESOURCEA(CLIENT_MENU);
    type.lpszClassName = class_name;
    RegisterClassExA(&type);
    INITCOMMONCONTROLSEX common{sizeof common, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&common);

    window = CreateWindowExA(0, class_name, "Hexmarch", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (window == nullptr)
        HEXMARCH_THROW(Win_exception, "Could not create the main window");
    status.emplace(window, instance);
    fit_to_board();
    board_bitmap.window = window;
    // The grey board until the first one arrives.
    board_bitmap.draw_board();
    client.board_window = &board_bitmap;
    client.window = this;
    refresh_status();
    SetTimer(window, status_timer, status_interval, nullptr);
}

Main_window::~Main_window()
{
    client.end_server_link();
    client.board_window = nullptr;
    client.window = nullptr;
    // Detached first: after Exit the window goes without its destroy step,
    // which would send "disconnect".
    if (IsWindow(window)) {
        KillTimer(window, status_timer);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

void Main_window::post_connect() { PostMessageA(window, connect_message, 0, 0); }

void Main_window::post_repaint() { PostMessageA(window, repaint_message, 0, 0); }

void Main_window::run(int show)
{
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        dispatch(message);
}

void Main_window::dispatch(MSG& message)
{
    if (how_to_play_box != nullptr && IsWindow(how_to_play_box) && IsDialogMessageA(how_to_play_box, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

LRESULT CALLBACK Main_window::window_procedure(HWND window, UINT message, WPARAM first, LPARAM second)
{
    if (message == WM_NCCREATE) {
        auto* creation = reinterpret_cast<CREATESTRUCTA*>(second);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Main_window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr || self->window == nullptr)
        return DefWindowProcA(window, message, first, second);
    LRESULT result = 0;
    // A failure is shown and the window goes on; nothing unwinds through
    // the window system's frames.
    if (!run_guarded(Place::process_message, [&] { result = self->process_message(message, first, second); }))
        return 0;
    return result;
}

void Main_window::paint(HDC context, const RECT& area) const
{
    board_bitmap.paint(context, area);
    banner->paint(context);
}

void Main_window::fit_to_board()
{
    // The client area one pixel larger than the board picture each way, at
    // the scale, with the status line below; a scale at which that would
    // not fit the monitor is lowered, down to none.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const LONG room_x = monitor.rcWork.right - monitor.rcWork.left;
    const LONG room_y = monitor.rcWork.bottom - monitor.rcWork.top;
    RECT outer;
    for (;;) {
        const SIZE board = board_bitmap.device_size();
        outer = RECT{0, 0, board.cx, board.cy + status->height()};
        AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0);
        if ((outer.right - outer.left <= room_x && outer.bottom - outer.top <= room_y) || board_bitmap.dpi() <= 96)
            break;
        board_bitmap.set_dpi(std::max(96, board_bitmap.dpi() - 24));
    }
    banner.emplace(window, board_bitmap.device_size(), board_bitmap.dpi());
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Main_window::refresh_status()
{
    const Status_facts facts = client.status.facts();
    const Side_count count = count_side(client.board, facts.own_side);
    status->show_texts(status_texts(facts, count, client.server_host, Status_clock::now()), facts.own_side);
    banner->show_text(game_over_text(facts));
}

LRESULT Main_window::process_message(UINT message, WPARAM first, LPARAM second)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC context = BeginPaint(window, &paint);
        this->paint(context, paint.rcPaint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CHAR:
        client.send_key(static_cast<std::uint32_t>(first));
        return 0;
    // The commands carry board pixels, whatever the scale.
    case WM_MOUSEMOVE:
        client.pointer_moved(board_bitmap.to_board(GET_X_LPARAM(second)), board_bitmap.to_board(GET_Y_LPARAM(second)));
        return 0;
    case WM_LBUTTONDOWN:
        client.send_mouse((first & MK_SHIFT) != 0 ? 1 : 0, board_bitmap.to_board(GET_X_LPARAM(second)),
                          board_bitmap.to_board(GET_Y_LPARAM(second)));
        return 0;
    case WM_RBUTTONDOWN:
        client.send_mouse(2, board_bitmap.to_board(GET_X_LPARAM(second)), board_bitmap.to_board(GET_Y_LPARAM(second)));
        return 0;
    case dpi_changed_message: {
        board_bitmap.set_dpi(HIWORD(first));
        const RECT& suggested = *reinterpret_cast<const RECT*>(second);
        SetWindowPos(window, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        fit_to_board();
        board_bitmap.draw_board();
        return 0;
    }
    case WM_COMMAND:
        if (first == CLIENT_ABOUT_ITEM)
            run_about_box(window, instance);
        else if (first == CLIENT_HOW_TO_PLAY_ITEM)
            how_to_play_box = open_how_to_play(window, instance, how_to_play_box);
        else if (first == CLIENT_EXIT_ITEM)
            PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (first == status_timer)
            refresh_status();
        return 0;
    case WM_SIZE:
        status->fit();
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(second);
        if (item.hwndItem == status->handle())
            status->draw_swatch(item);
        return TRUE;
    }
    case WM_DESTROY:
        client.stop_server_link();
        PostQuitMessage(0);
        return 0;
    case connect_message:
        client.send_connect();
        return 0;
    case repaint_message:
        board_bitmap.draw_board();
        return 0;
    default:
        return DefWindowProcA(window, message, first, second);
    }
}

}  // namespace hexmarch
