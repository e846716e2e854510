/*
 * Moves a box to the middle of its owner window.
 */
#include "client/win32/dialog_place.h"

namespace hexmarch {

void centre_on_owner(HWND box)
{
    HWND owner = GetWindow(box, GW_OWNER);
    if (owner == nullptr)
        return;
    RECT over, own;
    GetWindowRect(owner, &over);
    GetWindowRect(box, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // An owner spanning 100 to 900 and a box 300 wide give left = 100 + (800 - 300) / 2 = 350.
    SetWindowPos(box, nullptr, over.left + (over.right - over.left - width) / 2,
                 over.top + (over.bottom - over.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace hexmarch
