#include "server/win32/control.h"

#include "common/exception.h"

#include <commctrl.h>

namespace hexmarch {

void Control::bind_all(const std::vector<Control*>& controls, HWND dialog)
{
    for (Control* control : controls) {
        control->dialog = dialog;
        control->window = GetDlgItem(dialog, control->id);
        if (control->window == nullptr)
            HEXMARCH_THROW(Win_exception, "Could not obtain control handle");
    }
}

bool Control::is_checked() const { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Control::enable(bool on) { EnableWindow(window, on ? TRUE : FALSE); }

void Control::set_check(bool on) { SendMessageA(window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

void Control::set_range(int low, int high) { SendMessageA(window, UDM_SETRANGE, 0, MAKELPARAM(high, low)); }

void Control::set_position(int value) { SendMessageA(window, UDM_SETPOS, 0, MAKELPARAM(value, 0)); }

int Control::position() const
{
    // The whole result: the high half, which flags a buddy without a valid
    // number, stays 0 as the read-only buddy only ever shows the position.
    return static_cast<int>(SendMessageA(window, UDM_GETPOS, 0, 0));
}

void Control::set_text(const std::string& text) { SetWindowTextA(window, text.c_str()); }

}  // namespace hexmarch
