/*
 * Opens the two help boxes, one modeless and one modal. open_how_to_play creates its box once and
 * afterwards raises it, with the caller keeping the handle between calls; its procedure fills the
 * texts and the controls' table when the box is made. run_about_box blocks in its own message loop
 * until the box is closed.
 */
#include "client/win32/help_boxes.h"

#include "client/controls.h"
#include "client/how_to_play_words.h"
#include "client/win32/client_ids.h"
#include "client/win32/dialog_place.h"
#include "common/exception.h"

#include <commctrl.h>

#include <string>

namespace hexmarch {
namespace {

void fill_controls(HWND list)
{
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    RECT area;
    GetClientRect(list, &area);
    // A list 500 pixels wide with a 17 pixel scroll bar gets columns of 150 and 500 - 150 - 17 =
    // 333, which leaves room for the bar without scrolling sideways.
    const int input_width = (area.right - area.left) * 3 / 10;
    const char* headings[] = {"input", "effect"};
    const int widths[] = {input_width, area.right - area.left - input_width - GetSystemMetrics(SM_CXVSCROLL)};
    for (int column = 0; column < 2; ++column) {
        LVCOLUMNA heading{};
        heading.mask = LVCF_TEXT | LVCF_WIDTH;
        heading.pszText = const_cast<char*>(headings[column]);
        heading.cx = widths[column];
        SendMessageA(list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&heading));
    }
    int row = 0;
    for (const Control& control : controls) {
        // The list view takes writable, null-terminated text, so both are copied into strings that
        // last until the row is filled.
        std::string input(control.input), effect(control.effect);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = input.data();
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        // The row has to exist before its second column can be set.
        item.iSubItem = 1;
        item.pszText = effect.data();
        SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        ++row;
    }
}

INT_PTR CALLBACK how_to_play_procedure(HWND box, UINT message, WPARAM first, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(box, CLIENT_HOW_TO_PLAY_OPENING, std::string(how_to_play_opening).c_str());
        SetDlgItemTextA(box, CLIENT_HOW_TO_PLAY_CLOSING, std::string(how_to_play_closing).c_str());
        fill_controls(GetDlgItem(box, CLIENT_HOW_TO_PLAY_LIST));
        centre_on_owner(box);
        return TRUE;
    case WM_COMMAND:
        // Close, Escape and the close button all come as IDCANCEL.
        if (LOWORD(first) == IDCANCEL || LOWORD(first) == IDOK) {
            // A modeless box is destroyed directly; EndDialog is for boxes run by DialogBoxParamA.
            DestroyWindow(box);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK about_procedure(HWND box, UINT message, WPARAM first, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        centre_on_owner(box);
        return TRUE;
    case WM_COMMAND:
        // OK, Enter, Escape and the close button.
        if (LOWORD(first) == IDOK || LOWORD(first) == IDCANCEL) {
            EndDialog(box, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

HWND open_how_to_play(HWND owner, HINSTANCE instance, HWND open)
{
    // The caller's handle may belong to a box closed since, so it is checked before being raised;
    // a closed one is replaced by a new box.
    if (open == nullptr || !IsWindow(open)) {
        open = CreateDialogParamA(instance, MAKEINTRESOURCEA(CLIENT_HOW_TO_PLAY_BOX), owner, how_to_play_procedure, 0);
        if (open == nullptr)
            HEXMARCH_THROW(Win_exception, "Could not open How to play");
        ShowWindow(open, SW_SHOW);
    }
    // Done for a new box and an old one alike, so choosing the menu item again brings a covered
    // box to the front.
    SetForegroundWindow(open);
    SetActiveWindow(open);
    return open;
}

void run_about_box(HWND owner, HINSTANCE instance)
{
    DialogBoxParamA(instance, MAKEINTRESOURCEA(CLIENT_ABOUT_BOX), owner, about_procedure, 0);
}

}  // namespace hexmarch
