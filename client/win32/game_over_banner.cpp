/*
 * Measures and draws the text box over the top of the board. The constructor makes a bold font for
 * the given scale, show_text keeps the text and asks for a repaint, and paint fills the rectangle
 * that box measures with that font. Size and scale are fixed at construction, so a change of
 * either needs a new banner.
 */
#include "client/win32/game_over_banner.h"

namespace hexmarch {
namespace {

constexpr int margin = 24;  // around the text, at 96 DPI
constexpr int from_top = 8;  // the board's middle stays in sight

}  // namespace

Game_over_banner::Game_over_banner(HWND owner, SIZE board_size, int scale_dpi)
    : window(owner), board(board_size), dpi(scale_dpi)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTA large = metrics.lfMessageFont;
    // 14 points: at 96 DPI 14 * 96 / 72 rounds to 19 pixels. The minus sign asks for that
    // character height, without the font's internal leading.
    large.lfHeight = -MulDiv(14, dpi, 72);
    large.lfWeight = FW_BOLD;
    font = CreateFontIndirectA(&large);
}

Game_over_banner::~Game_over_banner()
{
    if (font != nullptr)
        DeleteObject(font);
}

void Game_over_banner::show_text(const std::string& text)
{
    // The same text may be given again and again without causing a repaint.
    if (text == shown)
        return;
    shown = text;
    // The whole board, since a shorter text uncovers parts of the old box.
    const RECT whole{0, 0, board.cx, board.cy};
    InvalidateRect(window, &whole, FALSE);
}

RECT Game_over_banner::box(HDC context) const
{
    if (shown.empty())
        return {};
    HGDIOBJ before = SelectObject(context, font);
    RECT text{0, 0, board.cx, board.cy};
    // DT_CALCRECT measures without drawing, and needs the banner's font selected to measure
    // rightly.
    DrawTextA(context, shown.c_str(), static_cast<int>(shown.size()), &text, DT_CALCRECT | DT_CENTER | DT_NOPREFIX);
    SelectObject(context, before);
    const int pad = MulDiv(margin, dpi, 96);
    const int width = text.right - text.left + 2 * pad;
    const int height = text.bottom - text.top + 2 * pad;
    const int left = (board.cx - width) / 2;
    const int top = MulDiv(from_top, dpi, 96);
    return RECT{left, top, left + width, top + height};
}

void Game_over_banner::paint(HDC context) const
{
    if (shown.empty())
        return;
    RECT outer = box(context);
    HBRUSH dark = CreateSolidBrush(RGB(30, 30, 30));
    FillRect(context, &outer, dark);
    DeleteObject(dark);
    HGDIOBJ before = SelectObject(context, font);
    SetTextColor(context, RGB(255, 255, 255));
    SetBkMode(context, TRANSPARENT);
    const int pad = MulDiv(margin, dpi, 96);
    RECT text{outer.left + pad, outer.top + pad, outer.right - pad, outer.bottom - pad};
    DrawTextA(context, shown.c_str(), static_cast<int>(shown.size()), &text, DT_CENTER | DT_NOPREFIX);
    SelectObject(context, before);
}

}  // namespace hexmarch
