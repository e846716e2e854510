#include "server/win32/control_panel.h"

#include "server/server.h"
#include "gui/win32/program_ids.h"
#include "server/win32/panel_ids.h"

#include <string>

namespace hexmarch {
namespace {

// The player count, posted by the server's threads.
constexpr UINT show_count_message = WM_APP + 1;
// The winner's side; the name waits in winner_name.
constexpr UINT show_winner_message = WM_APP + 2;

// The panel's own property on its dialog, which the key hook finds it by.
constexpr const char* panel_property = "Hexmarch.Control_panel";

bool pause_key(const MSG& message)
{
    if (message.message != WM_KEYDOWN || (message.wParam != VK_PAUSE && message.wParam != 'P'))
        return false;
    return GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0;
}

struct Dialog_command {
    int id;
    void (Control_panel::*carry_out)();
};

}  // namespace

Control_panel::Control_panel(Server& owner, int time_limit) : server(owner), time_limit_minutes(time_limit) {}

INT_PTR Control_panel::run(HINSTANCE instance)
{
    // The dialog's own loop hands its messages to the controls; a key for
    // the whole panel is taken on the way.
    key_hook = SetWindowsHookExA(WH_MSGFILTER, dialog_loop_message, nullptr, GetCurrentThreadId());
    const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(PANEL_DIALOG), nullptr, procedure,
                                           reinterpret_cast<LPARAM>(this));
    if (key_hook != nullptr)
        UnhookWindowsHookEx(key_hook);
    key_hook = nullptr;
    window = nullptr;
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

INT_PTR CALLBACK Control_panel::procedure(HWND dialog, UINT message, WPARAM first, LPARAM second)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, DWLP_USER, second);
    auto* panel = reinterpret_cast<Control_panel*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (panel == nullptr)
        return FALSE;
    // A C++ exception must not unwind through the window system's frames:
    // it ends the dialog and run throws it.
    try {
        switch (message) {
        case WM_INITDIALOG:
            panel->open_panel(dialog);
            return TRUE;
        case WM_COMMAND:
            panel->command(LOWORD(first));
            return TRUE;
        case WM_CLOSE:
            panel->exit_with(0);
            return TRUE;
        case WM_DESTROY:
            RemovePropA(dialog, panel_property);
            return FALSE;
        case show_count_message:
            SetWindowTextA(panel->player_count, std::to_string(static_cast<int>(first)).c_str());
            return TRUE;
        case show_winner_message: {
            std::string name;
            bool at_time_limit = false;
            {
                std::lock_guard guard(panel->winner_lock);
                name = panel->winner_name;
                at_time_limit = panel->winner_at_time_limit;
            }
            panel->controls.show_winner(panel->server, static_cast<int>(first), name, at_time_limit);
            return TRUE;
        }
        default:
            return FALSE;
        }
    } catch (...) {
        panel->failure = std::current_exception();
        EndDialog(dialog, 0);
        return TRUE;
    }
}

LRESULT CALLBACK Control_panel::dialog_loop_message(int code, WPARAM first, LPARAM second)
{
    const MSG& message = *reinterpret_cast<const MSG*>(second);
    if (code == MSGF_DIALOGBOX && pause_key(message)) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (auto* panel = static_cast<Control_panel*>(GetPropA(root, panel_property))) {
            try {
                panel->controls.toggle_pause(panel->server);
            } catch (...) {
                panel->failure = std::current_exception();
                EndDialog(root, 0);
            }
            return TRUE;
        }
    }
    return CallNextHookEx(nullptr, code, first, second);
}

void Control_panel::open_panel(HWND dialog)
{
    window = dialog;
    SetPropA(dialog, panel_property, this);
    // A dialog shows no icon of its own: the program's, in its title bar and
    // the task bar.
    const HINSTANCE program = GetModuleHandleA(nullptr);
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(program, MAKEINTRESOURCEA(PROGRAM_LARGE_ICON))));
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIconA(program, MAKEINTRESOURCEA(PROGRAM_SMALL_ICON))));
    player_count = GetDlgItem(dialog, PANEL_PLAYER_COUNT);
    Control::bind_all(controls.all(), dialog);
    controls.set_defaults();
    server.open(*this);
}

void Control_panel::show_player_count(int count)
{
    // Never SetWindowTextA here: from another thread it waits for the
    // dialog's, which may be waiting for the game lock.
    // None once the dialog has ended: without a window the message would
    // go to this thread's own queue.
    if (HWND dialog = window.load())
        PostMessageA(dialog, show_count_message, static_cast<WPARAM>(count), 0);
}

void Control_panel::show_side_out(int) {}

void Control_panel::show_winner(int side, const std::string& name, bool at_time_limit)
{
    {
        std::lock_guard guard(winner_lock);
        winner_name = name;
        winner_at_time_limit = at_time_limit;
    }
    if (HWND dialog = window.load())
        PostMessageA(dialog, show_winner_message, static_cast<WPARAM>(side), 0);
}

void Control_panel::command(int id)
{
    static constexpr Dialog_command commands[] = {
        {PANEL_EXIT, &Control_panel::exit_with_button},
        {PANEL_START, &Control_panel::start},
        {PANEL_STOP, &Control_panel::stop},
    };
    for (const Dialog_command& row : commands)
        if (row.id == id)
            (this->*row.carry_out)();
}

void Control_panel::start()
{
    controls.start(server, time_limit_minutes);
    keep_focus();
}

void Control_panel::stop()
{
    controls.stop(server);
    keep_focus();
}

void Control_panel::keep_focus()
{
    // A button pressed from the keyboard loses the focus as it is disabled,
    // and Enter and Tab would then do nothing: the other of Start and Stop
    // takes it, as it would in the other windows.
    HWND focus = GetFocus();
    if (GetActiveWindow() != window || (focus != nullptr && IsWindowEnabled(focus)))
        return;
    HWND next = IsWindowEnabled(controls.start_button.handle()) ? controls.start_button.handle()
                                                                 : controls.stop_button.handle();
    SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
}

void Control_panel::exit_with_button() { exit_with(1); }

void Control_panel::exit_with(int result)
{
    if (!exited) {
        exited = true;
        server.exit_game();
    }
    EndDialog(window, result);
}

}  // namespace hexmarch
