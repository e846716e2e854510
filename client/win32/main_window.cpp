#include "client/win32/main_window.h"

#include "client/client.h"
#include "client/win32/client_ids.h"
#include "client/win32/help_boxes.h"
#include "gui/win32/program_ids.h"
#include "common/exception.h"
#include "common/outermost.h"

#include <commctrl.h>
#include <windowsx.h>

namespace hexmarch {
namespace {

constexpr const char* class_name = "Hexmarch";
// The server link's requests: send "connect"; draw the whole new board.
constexpr UINT connect_message = WM_USER + 1;
constexpr UINT repaint_message = WM_APP + 2;
constexpr UINT_PTR status_timer = 1;
constexpr UINT status_interval = 200;  // ms

}  // namespace

Main_window::Main_window(Client& owner, HINSTANCE program)
    : client(owner), instance(program), board_bitmap(owner.board)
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
    banner.emplace(window, SIZE{Board_bitmap::width, Board_bitmap::height});
    // The client area one pixel larger than the board picture each way,
    // with the status line below.
    RECT outer{0, 0, Board_bitmap::width, Board_bitmap::height + status->height()};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    case WM_MOUSEMOVE:
        client.pointer_moved(LOWORD(second), HIWORD(second));
        return 0;
    case WM_LBUTTONDOWN:
        client.send_mouse((first & MK_SHIFT) != 0 ? 1 : 0, LOWORD(second), HIWORD(second));
        return 0;
    case WM_RBUTTONDOWN:
        client.send_mouse(2, LOWORD(second), HIWORD(second));
        return 0;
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
