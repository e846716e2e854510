/*
 * Shows a game's result in a dialog and draws its chart of cells over time. The constructor hands
 * the dialog the object's address, by which the dialog procedure later finds it. show_score fills
 * in the texts and keeps the chart's lines; the drawing comes later, when Windows asks for the
 * owner-drawn control and procedure passes the request to draw_chart. Closing only hides the
 * dialog, so one object can serve many calls of show_score.
 */
#include "client/win32/score_screen.h"

#include "client/renderer.h"
#include "client/win32/client_ids.h"
#include "client/win32/dialog_place.h"
#include "common/exception.h"

#include <algorithm>

namespace hexmarch {
namespace {

// The chart's margins at 96 DPI: the figures at the left, the caption below.
constexpr int left_margin = 44;
constexpr int margin = 12;
constexpr int bottom_margin = 28;

}  // namespace

Score_screen::Score_screen(HWND owner, HINSTANCE instance)
{
    // The address arrives as the last parameter of WM_INITDIALOG, while this call is still running
    // and box is not yet set.
    box = CreateDialogParamA(instance, MAKEINTRESOURCEA(CLIENT_SCORE_BOX), owner, procedure,
                             reinterpret_cast<LPARAM>(this));
    if (box == nullptr)
        HEXMARCH_THROW(Win_exception, "Could not make the score screen");
    auto* font = reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0));
    LOGFONTA bigger{};
    GetObjectA(font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT), sizeof bigger, &bigger);
    // The height keeps its sign, which is negative where it means character height: -12 becomes
    // -18.
    bigger.lfHeight = bigger.lfHeight * 3 / 2;
    bigger.lfWeight = FW_BOLD;
    large = CreateFontIndirectA(&bigger);
    SendDlgItemMessageA(box, CLIENT_SCORE_WINNER, WM_SETFONT, reinterpret_cast<WPARAM>(large), FALSE);
}

Score_screen::~Score_screen()
{
    // An owner takes its owned windows with it when it is destroyed, so the dialog may already be
    // gone. Clearing the pointer keeps the messages of DestroyWindow from reaching an object that
    // is being destroyed.
    if (IsWindow(box)) {
        SetWindowLongPtrA(box, DWLP_USER, 0);
        DestroyWindow(box);
    }
    if (large != nullptr)
        DeleteObject(large);
}

INT_PTR CALLBACK Score_screen::procedure(HWND box, UINT message, WPARAM first, LPARAM second)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(box, DWLP_USER, second);
        return TRUE;
    }
    // Null before WM_INITDIALOG and after the destructor has cleared it; the dialog then gets its
    // default handling.
    auto* self = reinterpret_cast<Score_screen*>(GetWindowLongPtrA(box, DWLP_USER));
    if (self == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        // Close, Escape and the close button.
        if (LOWORD(first) == IDCANCEL || LOWORD(first) == IDOK) {
            self->hide();
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(second);
        if (item.CtlID == CLIENT_SCORE_CHART)
            self->draw_chart(item);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void Score_screen::show_score(const Score_summary& summary, const Score_history& history)
{
    SetDlgItemTextA(box, CLIENT_SCORE_WINNER, summary.winner.c_str());
    SetDlgItemTextA(box, CLIENT_SCORE_LENGTH, summary.length.c_str());
    SetDlgItemTextA(box, CLIENT_SCORE_BEST, summary.best_moment.c_str());
    ShowWindow(GetDlgItem(box, CLIENT_SCORE_BEST), summary.best_moment.empty() ? SW_HIDE : SW_SHOW);
    // Stored before the chart is invalidated, since draw_chart reads only what is kept here.
    lines = score_chart_lines(history.samples(), summary.sides);
    InvalidateRect(GetDlgItem(box, CLIENT_SCORE_CHART), nullptr, TRUE);
    // A dialog that is already open stays where the user has moved it.
    if (!shown())
        centre_on_owner(box);
    // Shows it without activating it, so the keyboard stays with the window that had it.
    ShowWindow(box, SW_SHOWNA);
}

void Score_screen::hide() { ShowWindow(box, SW_HIDE); }

std::string Score_screen::text(int id) const
{
    char text[256] = {};
    GetDlgItemTextA(box, id, text, sizeof text);
    return text;
}

void Score_screen::draw_chart(const DRAWITEMSTRUCT& item) const
{
    HDC context = item.hDC;
    const RECT all = item.rcItem;
    // The chart's own scale: its control is as large as the dialog's units make it.
    const int dpi = GetDeviceCaps(context, LOGPIXELSY);
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    HBRUSH dark = CreateSolidBrush(RGB(40, 40, 40));
    FillRect(context, &all, dark);
    DeleteObject(dark);
    const RECT area{all.left + scaled(left_margin), all.top + scaled(margin), all.right - scaled(margin),
                    all.bottom - scaled(bottom_margin)};
    HPEN frame = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
    HGDIOBJ first_pen = SelectObject(context, frame);
    // A hollow brush, so that Rectangle draws the frame alone and leaves the dark ground.
    HGDIOBJ first_brush = SelectObject(context, GetStockObject(NULL_BRUSH));
    Rectangle(context, area.left, area.top, area.right, area.bottom);
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, RGB(160, 160, 160));
    const std::string most = std::to_string(lines.most_cells);
    RECT top_label{all.left, area.top - scaled(6), area.left - scaled(4), area.top + scaled(10)};
    DrawTextA(context, most.c_str(), -1, &top_label, DT_RIGHT | DT_NOPREFIX | DT_SINGLELINE);
    RECT nought{all.left, area.bottom - scaled(8), area.left - scaled(4), area.bottom + scaled(8)};
    DrawTextA(context, "0", -1, &nought, DT_RIGHT | DT_NOPREFIX | DT_SINGLELINE);
    RECT caption{area.left, area.bottom + scaled(4), area.right, all.bottom};
    DrawTextA(context, score_chart_caption, -1, &caption, DT_CENTER | DT_NOPREFIX | DT_SINGLELINE);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // Across is measured from the left edge and up from the bottom, while GDI counts y downwards,
    // hence the subtraction. In an area from 44 to 288 across and 12 to 172 down, across 0.5 and
    // up 0.25 give x 44 + 122 = 166 and y 172 - 40 = 132.
    for (const auto& [side, points] : lines.lines) {
        const Colour colour = side_colours[static_cast<std::size_t>(side)];
        HPEN pen = CreatePen(PS_SOLID, scaled(2), RGB(colour.red, colour.green, colour.blue));
        SelectObject(context, pen);
        std::vector<POINT> line;
        for (const Chart_point& point : points)
            line.push_back({area.left + static_cast<LONG>(width * point.across),
                            area.bottom - static_cast<LONG>(height * point.up)});
        if (line.size() > 1)
            Polyline(context, line.data(), static_cast<int>(line.size()));
        // A pen must not be deleted while it is selected, so the frame's pen takes its place
        // first.
        SelectObject(context, frame);
        DeleteObject(pen);
    }
    SelectObject(context, first_brush);
    SelectObject(context, first_pen);
    DeleteObject(frame);
}

}  // namespace hexmarch
