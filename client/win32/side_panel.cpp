/*
 * Paints a list of sides in a child window, each with a colour swatch, a heading and its figures.
 * show_rows keeps the rows and marks the window for repainting; the window procedure then gets
 * WM_PAINT and calls paint on the object stored in the window's user data. The scale in dpi sets
 * the fonts, the width and the distances alike. After set_dpi the caller has to call place,
 * because only that gives the window its new width.
 */
#include "client/win32/side_panel.h"

#include "common/exception.h"

#include <string>

namespace hexmarch {
namespace {

constexpr const char* class_name = "Hexmarch.Side_panel";
// At 96 DPI.
constexpr int margin = 8;
constexpr int swatch = 14;
constexpr int gap = 6;

}  // namespace

Side_panel::Side_panel(HWND parent, HINSTANCE instance, int scale_dpi) : dpi(scale_dpi)
{
    WNDCLASSEXA type{};
    type.cbSize = sizeof type;
    // Repaints the whole panel on a change of size, because the names' ellipsis and the figures'
    // line breaks depend on the width.
    type.style = CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    type.lpszClassName = class_name;
    RegisterClassExA(&type);  // fails harmlessly for a second window
    make_fonts();
    // The height of 10 lasts only until place gives the real one. The last argument comes back in
    // WM_NCCREATE.
    panel = CreateWindowExA(0, class_name, "", WS_CHILD | WS_VISIBLE, 0, 0, width(), 10, parent, nullptr, instance,
                            this);
    if (panel == nullptr)
        HEXMARCH_THROW(Win_exception, "Could not create the side panel");
}

Side_panel::~Side_panel()
{
    // A parent destroys its children with itself, so the panel may be gone already. With the
    // pointer cleared, the messages sent by DestroyWindow get the default handling.
    if (IsWindow(panel)) {
        SetWindowLongPtrA(panel, GWLP_USERDATA, 0);
        DestroyWindow(panel);
    }
    free_fonts();
}

void Side_panel::make_fonts()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTA font = metrics.lfMessageFont;
    // Nine points in pixels, 12 at 96 DPI and 18 at 144; the minus sign makes it the height of the
    // characters, without the internal leading.
    font.lfHeight = -MulDiv(9, dpi, 72);
    plain = CreateFontIndirectA(&font);
    font.lfWeight = FW_BOLD;
    bold = CreateFontIndirectA(&font);
}

void Side_panel::free_fonts()
{
    for (HFONT font : {plain, bold})
        if (font != nullptr)
            DeleteObject(font);
    plain = bold = nullptr;
}

void Side_panel::set_dpi(int scale_dpi)
{
    if (scale_dpi == dpi)
        return;
    // The new scale comes first because make_fonts reads it, and the old fonts go before their
    // handles are overwritten.
    dpi = scale_dpi;
    free_fonts();
    make_fonts();
    InvalidateRect(panel, nullptr, TRUE);
}

int Side_panel::width() const { return MulDiv(base_width, dpi, 96); }

void Side_panel::place(int left, int top, int height)
{
    SetWindowPos(panel, nullptr, left, top, width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Side_panel::show_rows(const std::vector<Side_row>& rows)
{
    if (same_side_rows(rows, shown))
        return;
    shown = rows;
    InvalidateRect(panel, nullptr, TRUE);
}

LRESULT CALLBACK Side_panel::procedure(HWND window, UINT message, WPARAM first, LPARAM second)
{
    // Goes on to DefWindowProcA below, whose result lets the creation continue.
    if (message == WM_NCCREATE) {
        auto* creation = reinterpret_cast<CREATESTRUCTA*>(second);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Side_panel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC context = BeginPaint(window, &paint);
        self->paint(context);
        EndPaint(window, &paint);
        return 0;
    }
    // Draws into the caller's own context, so BeginPaint and EndPaint have no part here.
    if (self != nullptr && message == WM_PRINTCLIENT) {
        self->paint(reinterpret_cast<HDC>(first));
        return 0;
    }
    return DefWindowProcA(window, message, first, second);
}

void Side_panel::paint(HDC context) const
{
    if (shown.empty())
        return;
    const auto scaled = [this](int pixels) { return MulDiv(pixels, dpi, 96); };
    RECT area;
    GetClientRect(panel, &area);
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ before = SelectObject(context, bold);
    TEXTMETRICA metrics{};
    GetTextMetricsA(context, &metrics);
    // Measured in the bold font and used for the plain text too.
    const int line = metrics.tmHeight + scaled(2);
    // 8 + 14 + 6 gives 28 pixels at 96 DPI, 42 at 144.
    const int text_left = scaled(margin + swatch + gap);
    int top = scaled(margin);
    RECT heading{scaled(margin), top, area.right - scaled(margin), top + line};
    DrawTextA(context, "Players", -1, &heading, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
    top += line + scaled(4);
    for (const Side_row& row : shown) {
        RECT box{scaled(margin), top + scaled(1), scaled(margin + swatch), top + scaled(1 + swatch)};
        FillRect(context, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HBRUSH colour = CreateSolidBrush(RGB(row.colour.red, row.colour.green, row.colour.blue));
        // Leaves a rim of the black box showing as the swatch's outline.
        RECT inner{box.left + scaled(1), box.top + scaled(1), box.right - scaled(1), box.bottom - scaled(1)};
        FillRect(context, &inner, colour);
        DeleteObject(colour);
        SelectObject(context, row.own ? bold : plain);
        const std::string name = side_row_heading(row);
        RECT name_area{text_left, top, area.right - scaled(margin), top + line};
        DrawTextA(context, name.c_str(), -1, &name_area, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS);
        top += line;
        SelectObject(context, plain);
        const std::string figures = side_row_figures(row);
        // Room for two lines, but the next side starts below the height DrawTextA reports, so
        // figures that need one line leave no gap for a second.
        RECT figures_area{text_left, top, area.right - scaled(margin), top + 2 * line};
        const int used = DrawTextA(context, figures.c_str(), -1, &figures_area, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
        top += used + scaled(6);
    }
    // The panel's fonts must be out of the context before free_fonts can delete them.
    SelectObject(context, before);
}

}  // namespace hexmarch
