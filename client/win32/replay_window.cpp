/*
 * Plays a recorded game in a window of its own, with a row of controls under the board. Timer
 * ticks, buttons, slider and keys all end in calls on the Replay_player, which moves the game;
 * refresh then copies its state to the controls, status line and side panel. Keys are caught in
 * dispatch, ahead of the control with the focus, and the rest goes through window_procedure to
 * process_message. Sizes come from set_dpi, which picks the scale, and lay_out, which places the
 * children at it.
 */
#include "client/win32/replay_window.h"

#include "client/side_list.h"
#include "client/win32/monitor_fit.h"
#include "common/exception.h"
#include "common/outermost.h"
#include "gui/win32/program_ids.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace hexmarch {
namespace {

constexpr const char* class_name = "Hexmarch.Replay";
// The trackbar moves in tenths of a second of game time.
constexpr int slider_step_ms = 100;
constexpr UINT_PTR step_timer = 1;
constexpr UINT step_interval = 50;  // ms
// Newer than the headers' Windows 7.
constexpr UINT dpi_changed_message = 0x02E0;
// The controls' numbers, and their row's sizes at 96 DPI.
constexpr int pause_id = 1;
constexpr int speed_id = 2;
constexpr int position_id = 3;
constexpr int score_id = 4;
constexpr int row_height = 32;
constexpr int row_margin = 6;
constexpr int button_width = 76;
constexpr int speed_width = 64;

int screen_dpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// A speed missing from the list gives index 0, so the result can be used as a selection either
// way.
int speed_index(int speed)
{
    const auto* found = std::find(std::begin(replay_speeds), std::end(replay_speeds), speed);
    return found == std::end(replay_speeds) ? 0 : static_cast<int>(found - std::begin(replay_speeds));
}

}  // namespace

// The player comes first because the slider's range, the selected speed and the board bitmap are
// all taken from it. Messages that arrive while the constructor is still building the parts go to
// the default procedure.
Replay_window::Replay_window(HINSTANCE instance, std::string file_bytes, const std::string& file_name, int scale_dpi)
    : replay(std::make_unique<Replay_player>(std::move(file_bytes))), title(file_name)
{
    WNDCLASSEXA type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = window_procedure;
    type.hInstance = instance;
    type.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(PROGRAM_LARGE_ICON));
    type.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(PROGRAM_SMALL_ICON));
    type.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = class_name;
    RegisterClassExA(&type);  // fails harmlessly for a second window
    // The trackbar's window class exists only once the common controls are registered; without
    // this its creation below would fail.
    INITCOMMONCONTROLSEX common{sizeof common, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);

    window = CreateWindowExA(0, class_name, ("Hexmarch replay: " + file_name).c_str(), WS_OVERLAPPEDWINDOW,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                             this);
    if (window == nullptr)
        HEXMARCH_THROW(Win_exception, "Could not create the replay window");
    // The size of 10 by 10 is a placeholder, as lay_out places every control later. For a child
    // window the menu argument carries the control's number, which WM_COMMAND hands back.
    const auto control = [&](const char* kind, const char* text, DWORD style, int id) {
        HWND made = CreateWindowExA(0, kind, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 10, 10, window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (made == nullptr)
            HEXMARCH_THROW(Win_exception, "Could not create the replay window's controls");
        return made;
    };
    pause = control("BUTTON", "Pause", BS_PUSHBUTTON, pause_id);
    speed = control("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, speed_id);
    for (const int each : replay_speeds)
        SendMessageA(speed, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("x" + std::to_string(each)).c_str()));
    SendMessageA(speed, CB_SETCURSEL, speed_index(replay->speed()), 0);
    position = control(TRACKBAR_CLASSA, "", TBS_HORZ | TBS_NOTICKS, position_id);
    SendMessageA(position, TBM_SETRANGEMIN, FALSE, 0);
    // The division rounds down: a replay of 12,345 ms gets the range 0 to 123, and seek_to makes
    // up for the lost 45 ms at the last step.
    SendMessageA(position, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(replay->length_ms() / slider_step_ms));
    score_opener = control("BUTTON", "Score", BS_PUSHBUTTON, score_id);
    status.emplace(window, instance);
    const int first_dpi = scale_dpi > 0 ? scale_dpi : screen_dpi();
    panel.emplace(window, instance, first_dpi);
    score.emplace(window, instance);

    board = std::make_unique<Board_bitmap>(replay->board(), first_dpi);
    board->window = window;
    // The player holds a plain pointer to the bitmap and a callback that captures this window, so
    // the destructor clears both before anything else is taken down.
    replay->board_window = board.get();
    replay->on_whole_board = [this] { board->draw_board(); };
    // Needs the controls, status line, panel and bitmap in place, since it measures or rescales
    // all of them.
    set_dpi(first_dpi);
    refresh();
    // Set last, so that the time spent building the window is not played as game time on the first
    // tick.
    last_step = std::chrono::steady_clock::now();
    SetTimer(window, step_timer, step_interval, nullptr);
}

Replay_window::~Replay_window()
{
    // The window may be gone already: closing it destroys it and ends the message loop while this
    // object lives on.
    if (IsWindow(window))
        KillTimer(window, step_timer);
    replay->board_window = nullptr;
    replay->on_whole_board = nullptr;
    score.reset();
    panel.reset();
    if (IsWindow(window)) {
        // With the pointer cleared, the messages of the destruction go to the default procedure.
        // They reach no half-destroyed object, and WM_DESTROY posts no quit message from here.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    // The controls that were drawn with the font went with the window, so nothing uses it any
    // more.
    if (font != nullptr)
        DeleteObject(font);
}

void Replay_window::run(int show)
{
    ShowWindow(window, show);
    UpdateWindow(window);
    SetFocus(position);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        dispatch(message);
}

void Replay_window::dispatch(MSG& message)
{
    // The score screen's own messages are offered to it first, so its dialog keys work there.
    if (score && IsWindow(score->handle()) && IsDialogMessageA(score->handle(), &message))
        return;
    // The keys act wherever the focus is in the window, before the
    // control with it (a button's Space, the trackbar's Home) sees them.
    if (message.hwnd == window || IsChild(window, message.hwnd) != FALSE) {
        // A key used here skips TranslateMessage and so makes no WM_CHAR. Plus and minus pass
        // through as key presses and come back as characters, which the next test picks up.
        if (message.message == WM_KEYDOWN && key_down(message.wParam))
            return;
        if (message.message == WM_CHAR && key_character(message.wParam))
            return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

bool Replay_window::key_down(WPARAM key)
{
    switch (key) {
    case VK_SPACE:
        pause_or_play();
        return true;
    case VK_HOME:
        seek_to(0);
        return true;
    case VK_END:
        // The slider's maximum stands for the exact end of the replay, which seek_to recognises.
        seek_to(static_cast<int>(SendMessageA(position, TBM_GETRANGEMAX, 0, 0)));
        return true;
    default:
        return false;
    }
}

bool Replay_window::key_character(WPARAM character)
{
    // Tested as characters, not key codes, so the main keys and the number pad work alike in
    // whatever keyboard layout.
    if (character != '+' && character != '-')
        return false;
    change_speed(character == '+' ? 1 : -1);
    return true;
}

LRESULT CALLBACK Replay_window::window_procedure(HWND window, UINT message, WPARAM first, LPARAM second)
{
    // This message brings the pointer given as the last argument of CreateWindowExA; it is kept
    // with the window for the messages after it.
    if (message == WM_NCCREATE) {
        auto* creation = reinterpret_cast<CREATESTRUCTA*>(second);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Replay_window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The handlers use these parts unchecked, and creating the window already sends messages such
    // as WM_SIZE before they exist.
    if (self == nullptr || self->window == nullptr || !self->status || !self->panel || !self->board)
        return DefWindowProcA(window, message, first, second);
    LRESULT result = 0;
    // A failure is shown and the window goes on; nothing unwinds through
    // the window system's frames.
    if (!run_guarded(Place::process_message, [&] { result = self->process_message(message, first, second); }))
        return 0;
    return result;
}

LRESULT Replay_window::process_message(UINT message, WPARAM first, LPARAM second)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC context = BeginPaint(window, &paint);
        board->paint(context, paint.rcPaint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(first) == pause_id && HIWORD(first) == BN_CLICKED)
            pause_or_play();
        else if (LOWORD(first) == score_id && HIWORD(first) == BN_CLICKED)
            show_score();
        else if (LOWORD(first) == speed_id && HIWORD(first) == CBN_SELCHANGE)
            change_speed(0);
        return 0;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(second) == position) {
            // While the thumb is held the replay waits where it shows.
            const int code = LOWORD(first);
            // Set before seek_to, whose refresh reads it and leaves a held thumb alone. Any other
            // code, such as the one sent on release, clears it.
            dragging = code == TB_THUMBTRACK;
            // The end of tracking follows a notification that has already done the seek.
            if (code != TB_ENDTRACK)
                seek_to(static_cast<int>(SendMessageA(position, TBM_GETPOS, 0, 0)));
        }
        return 0;
    case WM_TIMER:
        if (first == step_timer)
            step();
        return 0;
    case WM_SIZE:
        lay_out();
        return 0;
    case dpi_changed_message: {
        const RECT& suggested = *reinterpret_cast<const RECT*>(second);
        // Only the suggested corner is used; set_dpi works out the size itself, as the board has a
        // fixed size at each scale.
        SetWindowPos(window, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        set_dpi(HIWORD(first));
        return 0;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(second);
        if (item.hwndItem == status->handle())
            status->draw_swatch(item);
        return TRUE;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, first, second);
    }
}

void Replay_window::set_dpi(int monitor_dpi)
{
    // The same sum as the client area below, for a scale under trial. The two must stay alike, or
    // the window could outgrow the monitor.
    dpi = fitting_dpi(window, WS_OVERLAPPEDWINDOW, false, monitor_dpi, [this](int scale) {
        return SIZE{MulDiv(Board_bitmap::width, scale, 96) + MulDiv(Side_panel::base_width, scale, 96),
                    MulDiv(Board_bitmap::height, scale, 96) + MulDiv(row_height, scale, 96) + status->height()};
    });
    board->set_dpi(dpi);
    board->draw_board();
    panel->set_dpi(dpi);
    HFONT old_font = font;
    // Nine points, as a negative height so that it means the characters and not their cell: 12
    // pixels at 96 DPI, 18 at 144.
    font = CreateFontA(-MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
    for (HWND control : {pause, speed, position, score_opener})
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // Deleted only now that each control has been given the new font.
    if (old_font != nullptr)
        DeleteObject(old_font);
    // The client area: the board and the row under it, the panel beside
    // them, the status line below.
    const SIZE shown = board->device_size();
    RECT outer{0, 0, shown.cx + panel->width(), shown.cy + MulDiv(row_height, dpi, 96) + status->height()};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Called directly because SetWindowPos sends no WM_SIZE when the size stays the same.
    lay_out();
    InvalidateRect(window, nullptr, TRUE);
}

void Replay_window::lay_out()
{
    status->fit();
    const SIZE shown = board->device_size();
    const int row = MulDiv(row_height, dpi, 96);
    const int gap = MulDiv(row_margin, dpi, 96);
    const int button = MulDiv(button_width, dpi, 96);
    const int box = MulDiv(speed_width, dpi, 96);
    const int high = row - 2 * gap;
    int x = gap;
    const int y = shown.cy + gap;
    MoveWindow(pause, x, y, button, high, TRUE);
    x += button + gap;
    // A drop-down list's height is its list's when open.
    MoveWindow(speed, x, y, box, high * 6, TRUE);
    x += box + gap;
    // The slider takes what the other controls leave of the board's width. At 96 DPI it starts at
    // 158 and is 246 narrower than the board, which puts the Score button's right edge 6 short of
    // the board's.
    const int slider_width = std::max(0, static_cast<int>(shown.cx) - x - button - 2 * gap);
    MoveWindow(position, x, y, slider_width, high, TRUE);
    MoveWindow(score_opener, x + slider_width + gap, y, button, high, TRUE);
    RECT area;
    GetClientRect(window, &area);
    panel->place(shown.cx, 0, std::max<LONG>(0, area.bottom - status->height()));
}

void Replay_window::step()
{
    const auto now = std::chrono::steady_clock::now();
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_step);
    // What is left of a millisecond waits for the next step.
    last_step += real;
    // last_step has moved on even during a drag, so the time the thumb was held is not played in
    // one leap on release.
    if (!dragging)
        replay->advance(real);
    refresh();
    // The end of a won game opens the score screen once, as a live game does.
    if (replay->at_end() && replay->facts().winner >= 0 && !score_shown) {
        // Set before the call, so a failure to open the screen is not repeated on every tick. It
        // stays set: seeking back and reaching the end again does not reopen it.
        score_shown = true;
        show_score();
    }
}

void Replay_window::seek_to(int slider_value)
{
    const int last = static_cast<int>(SendMessageA(position, TBM_GETRANGEMAX, 0, 0));
    // The trackbar's last step is the very end, whatever lies within its tenth.
    replay->seek(slider_value >= last ? replay->length_ms()
                                      : static_cast<std::uint32_t>(std::max(slider_value, 0)) * slider_step_ms);
    board->draw_board();
    refresh();
}

void Replay_window::change_speed(int steps)
{
    const int chosen = static_cast<int>(SendMessageA(speed, CB_GETCURSEL, 0, 0));
    // At either end of the list a further step changes nothing. The clamp also turns the -1 of a
    // box without a selection into a valid index.
    const int index = std::clamp(chosen + steps, 0, static_cast<int>(std::size(replay_speeds)) - 1);
    // Setting the selection from code sends no CBN_SELCHANGE, so this does not call itself again.
    SendMessageA(speed, CB_SETCURSEL, index, 0);
    replay->set_speed(replay_speeds[index]);
    refresh();
}

void Replay_window::pause_or_play()
{
    replay->pause_or_play();
    board->draw_board();
    refresh();
}

void Replay_window::refresh()
{
    // Written only when it changes, as the timer comes here many times a second and each new text
    // repaints the button.
    if (pause_text != replay->pause_or_play_text()) {
        pause_text = replay->pause_or_play_text();
        SetWindowTextA(pause, pause_text.c_str());
    }
    if (!dragging)
        SendMessageA(position, TBM_SETPOS, TRUE, static_cast<LPARAM>(replay->position_ms() / slider_step_ms));
    Status_texts texts;
    texts.side = "Replay";
    texts.server = title;
    texts.state = replay->state_text();
    status->show_texts(texts, -1);
    // These figures are counted from the board at the moment shown, unlike the score screen's.
    panel->show_rows(side_rows(replay->facts(), side_figures(replay->board()), false));
}

void Replay_window::show_score()
{
    // The whole game's, whatever moment is shown.
    score->show_score(score_summary(replay->history(), replay->final_facts()), replay->history());
}

}  // namespace hexmarch
