#include "client/win32/board_bitmap.h"

#include "client/renderer.h"
#include "client/win32/gdi_surface.h"
#include "game/cell.h"

#include <algorithm>

namespace hexmarch {
namespace {

// The box a cell's painting may touch: its hexagon and its vector tips.
RECT cell_rect(const Cell& cell)
{
    return RECT{cell.x - 2, cell.y - 2, cell.x + cell_box + 3, cell.y + cell_box + 3};
}

}  // namespace

Board_bitmap::Board_bitmap(const Board& board) : board(board)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* data = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &data, nullptr, 0);
    bits = static_cast<std::uint32_t*>(data);
    memory = CreateCompatibleDC(nullptr);
    first_bitmap = SelectObject(memory, bitmap);
    RECT all{0, 0, width, height};
    FillRect(memory, &all, GetSysColorBrush(COLOR_WINDOW));
}

Board_bitmap::~Board_bitmap()
{
    SelectObject(memory, first_bitmap);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

template <class Cells>
void Board_bitmap::paint_cells(const Cells& cells)
{
    const std::lock_guard bitmap_guard(bitmap_lock);
    draw_cells_as_seen(board, cells, [&] { return Gdi_surface(memory); });
    // GDI may batch calls of this thread; the window thread copies next.
    GdiFlush();
}

void Board_bitmap::draw_cells(std::span<const Cell* const> cells)
{
    if (cells.empty())
        return;
    paint_cells(cells);
    if (window == nullptr)
        return;
    RECT changed = cell_rect(*cells.front());
    for (const Cell* cell : cells) {
        const RECT box = cell_rect(*cell);
        changed = RECT{std::min(changed.left, box.left), std::min(changed.top, box.top),
                       std::max(changed.right, box.right), std::max(changed.bottom, box.bottom)};
    }
    InvalidateRect(window, &changed, FALSE);
}

void Board_bitmap::draw_board()
{
    paint_cells(board.cells);
    if (window != nullptr)
        InvalidateRect(window, nullptr, FALSE);
}

void Board_bitmap::paint(HDC target, const RECT& exposed) const
{
    const std::lock_guard guard(bitmap_lock);
    const LONG right = std::min<LONG>(exposed.right, width);
    const LONG bottom = std::min<LONG>(exposed.bottom, height);
    if (right > exposed.left && bottom > exposed.top)
        BitBlt(target, exposed.left, exposed.top, right - exposed.left, bottom - exposed.top, memory, exposed.left,
               exposed.top, SRCCOPY);
}

std::vector<std::uint32_t> Board_bitmap::pixels() const
{
    const std::lock_guard guard(bitmap_lock);
    return std::vector<std::uint32_t>(bits, bits + static_cast<std::size_t>(width) * height);
}

}  // namespace hexmarch
