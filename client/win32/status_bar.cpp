/*
 * Shows the game's state in a status-bar control, as a row of texts and a swatch of the own side's
 * colour. show_texts compares the new texts with those it kept and sends the control the ones that
 * differ; set_widths then measures them and moves the parts' edges. The swatch is owner-drawn: the
 * control asks its parent for it, and draw_swatch paints it from the DRAWITEMSTRUCT the parent
 * receives. fit is for a parent whose size has changed.
 */
#include "client/win32/status_bar.h"

#include "client/renderer.h"
#include "common/exception.h"

#include <commctrl.h>

#include <algorithm>

namespace hexmarch {
namespace {

constexpr int index(Status_part part) { return static_cast<int>(part); }

// The gap on either side of a part's text, in pixels at 96 DPI.
constexpr int padding = 10;
constexpr int swatch_size = 14;

}  // namespace

Status_bar::Status_bar(HWND parent, HINSTANCE instance)
{
    // Made with no size, as the control works out its own place and height on WM_SIZE. Without
    // SBARS_TOOLTIPS it would show no tip for the players part.
    control = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS, 0, 0, 0, 0, parent,
                              nullptr, instance, nullptr);
    if (control == nullptr)
        HEXMARCH_THROW(Win_exception, "Could not create the status line");
    set_widths();
}

void Status_bar::show_texts(const Status_texts& texts, std::int32_t own_side)
{
    // A side outside the colour table counts as none and is kept as -1, so going from one such
    // value to another is no change.
    const bool has_colour = own_side >= 0 && own_side < static_cast<std::int32_t>(side_colours.size());
    // In the order of Status_part, since the index goes to the control as the part's number. The
    // empty first entry stands for the swatch, which the loop skips.
    const std::string wanted[status_parts] = {
        "", texts.side, texts.server, texts.players, texts.state, texts.cells, texts.troops,
    };
    bool changed = (has_colour ? own_side : -1) != swatch_side;
    for (int part = 1; part < status_parts; ++part) {
        if (wanted[part] == shown[part])
            continue;
        changed = true;
        shown[part] = wanted[part];
        SendMessageA(control, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(shown[part].c_str()));
    }
    if (!changed)
        return;
    swatch_side = has_colour ? own_side : -1;
    // The swatch part is drawn by the parent, which is told the side.
    SendMessageA(control, SB_SETTEXTA, index(Status_part::colour) | SBT_OWNERDRAW, swatch_side);
    SendMessageA(control, SB_SETTIPTEXTA, index(Status_part::players), reinterpret_cast<LPARAM>(texts.names.c_str()));
    set_widths();
}

void Status_bar::fit()
{
    SendMessageA(control, WM_SIZE, 0, 0);
    set_widths();
}

void Status_bar::set_widths()
{
    // Each part as wide as its text; an empty part takes no room.
    HDC context = GetDC(control);
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
    // Texts have to be measured in the font the control draws them with; a null answer means the
    // system font.
    HGDIOBJ before = font != nullptr ? SelectObject(context, font) : nullptr;
    const int dpi = GetDeviceCaps(context, LOGPIXELSX);
    const int pad = MulDiv(padding, dpi, 96);
    int edges[status_parts];
    int right = 0;
    // Edges are right-hand positions that add up. At 96 DPI a swatch takes 14 + 10 = 24 and a text
    // 30 wide after it 30 + 20 = 50, so its edge is 74; an empty part repeats the edge before it.
    for (int part = 0; part < status_parts; ++part) {
        if (part == index(Status_part::colour)) {
            right += swatch_side >= 0 ? MulDiv(swatch_size, dpi, 96) + pad : 0;
        } else if (!shown[part].empty()) {
            SIZE extent{};
            GetTextExtentPoint32A(context, shown[part].c_str(), static_cast<int>(shown[part].size()), &extent);
            right += extent.cx + 2 * pad;
        }
        edges[part] = right;
    }
    edges[status_parts - 1] = -1;  // the last to the window's edge
    if (before != nullptr)
        SelectObject(context, before);
    ReleaseDC(control, context);
    SendMessageA(control, SB_SETPARTS, status_parts, reinterpret_cast<LPARAM>(edges));
}

void Status_bar::draw_swatch(const DRAWITEMSTRUCT& item) const
{
    // The -1 for no side arrives here as a huge unsigned number, so this one test turns it away
    // too.
    if (item.itemData >= side_colours.size())
        return;
    const Colour& colour = side_colours[item.itemData];
    const RECT& box = item.rcItem;
    // Never taller than the part. In one 24 wide and 20 high at 96 DPI it is 14, placed 5 from the
    // left and 3 from the top.
    const int size = std::min<int>(box.bottom - box.top, MulDiv(swatch_size, GetDeviceCaps(item.hDC, LOGPIXELSX), 96));
    const int left = box.left + (box.right - box.left - size) / 2;
    const int top = box.top + (box.bottom - box.top - size) / 2;
    RECT outer{left, top, left + size, top + size};
    FillRect(item.hDC, &outer, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT inner{left + 1, top + 1, left + size - 1, top + size - 1};
    HBRUSH fill = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
    FillRect(item.hDC, &inner, fill);
    DeleteObject(fill);
}

int Status_bar::height() const
{
    RECT box;
    GetWindowRect(control, &box);
    return box.bottom - box.top;
}

std::string Status_bar::text(Status_part part) const
{
    // The high word of the answer holds the part's drawing type, not its length.
    const auto length = LOWORD(SendMessageA(control, SB_GETTEXTLENGTHA, index(part), 0));
    std::string text(length, '\0');
    SendMessageA(control, SB_GETTEXTA, index(part), reinterpret_cast<LPARAM>(text.data()));
    return text;
}

std::string Status_bar::players_tip() const
{
    char tip[512] = {};
    SendMessageA(control, SB_GETTIPTEXTA, MAKEWPARAM(index(Status_part::players), sizeof tip), reinterpret_cast<LPARAM>(tip));
    return tip;
}

}  // namespace hexmarch
