/*
 * Keeps the board's picture in a memory bitmap of device pixels and copies it to the window on
 * request. Drawing goes through a scaling transform into the bitmap, then marks the changed part
 * of the window invalid; paint later copies what is exposed. bitmap_lock is held while the bitmap
 * is drawn, replaced or copied, so drawing and painting may come from different threads.
 */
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
    // A RECT leaves out its right and bottom edges, so + 3 reaches pixel x + cell_box + 2, the
    // same margin of 2 as on the left.
    return RECT{cell.x - 2, cell.y - 2, cell.x + cell_box + 3, cell.y + cell_box + 3};
}

}  // namespace

// The fallback also keeps scale_dpi from being zero, as to_board divides by it.
Board_bitmap::Board_bitmap(const Board& board, int dpi) : board(board), scale_dpi(dpi > 0 ? dpi : 96)
{
    make_bitmap();
}

Board_bitmap::~Board_bitmap() { free_bitmap(); }

void Board_bitmap::make_bitmap()
{
    const SIZE size = device_size();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* data = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &data, nullptr, 0);
    // These pixels belong to the bitmap: the pointer is good only until free_bitmap.
    bits = static_cast<std::uint32_t*>(data);
    memory = CreateCompatibleDC(nullptr);
    // The context's first bitmap is kept for free_bitmap to put back.
    first_bitmap = SelectObject(memory, bitmap);
    RECT all{0, 0, size.cx, size.cy};
    // Filled before the transform is set, because the rectangle is already in device pixels.
    FillRect(memory, &all, GetSysColorBrush(COLOR_WINDOW));
    // The renderer draws in board pixels; the transform takes them to the
    // device's.
    SetGraphicsMode(memory, GM_ADVANCED);
    // At 144 dpi the scale is 1.5, so board pixel 100 lands on device pixel 150.
    const float scale = static_cast<float>(scale_dpi) / 96.0f;
    const XFORM transform{scale, 0, 0, scale, 0, 0};
    SetWorldTransform(memory, &transform);
}

void Board_bitmap::free_bitmap()
{
    // GDI does not delete a bitmap that is still selected into a context, so ours is taken out
    // first.
    SelectObject(memory, first_bitmap);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

void Board_bitmap::set_dpi(int dpi)
{
    const std::lock_guard guard(bitmap_lock);
    if (dpi <= 0 || dpi == scale_dpi)
        return;
    free_bitmap();
    scale_dpi = dpi;
    // The new bitmap is blank until draw_board paints it.
    make_bitmap();
}

void Board_bitmap::set_look(const Cell_look& look)
{
    {
        const std::lock_guard guard(bitmap_lock);
        if (look == chosen_look)
            return;
        chosen_look = look;
    }
    // Called after the lock is released, since paint_cells takes it again.
    draw_board();
}

Cell_look Board_bitmap::look() const
{
    const std::lock_guard guard(bitmap_lock);
    return chosen_look;
}

SIZE Board_bitmap::device_size() const { return SIZE{to_device(width), to_device(height)}; }

// MulDiv rounds to the nearest: at 144 dpi, 5 board pixels are 7.5 and become 8.
int Board_bitmap::to_device(int board_pixels) const { return MulDiv(board_pixels, scale_dpi, 96); }

int Board_bitmap::to_board(int device_pixels) const { return MulDiv(device_pixels, 96, scale_dpi); }

template <class Cells>
void Board_bitmap::paint_cells(const Cells& cells)
{
    // Held past the flush, so paint finds finished pixels and set_dpi cannot free the bitmap
    // midway.
    const std::lock_guard bitmap_guard(bitmap_lock);
    draw_cells_as_seen(board, cells, [&] { return Gdi_surface(memory); }, chosen_look);
    // GDI may batch calls of this thread; the window thread copies next.
    GdiFlush();
}

void Board_bitmap::draw_cells(std::span<const Cell* const> cells)
{
    // front() below needs at least one cell.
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
    // In device pixels, rounded outward.
    changed = RECT{to_device(changed.left) - 1, to_device(changed.top) - 1, to_device(changed.right) + 1,
                   to_device(changed.bottom) + 1};
    // The extra pixel covers the rounding: at 144 dpi a left edge at 11 is 16.5, rounded to 17,
    // and is invalidated from 16.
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
    const SIZE size = device_size();
    // Nothing lies beyond the bitmap, so a larger exposed area is copied only as far as it
    // reaches.
    const LONG right = std::min<LONG>(exposed.right, size.cx);
    const LONG bottom = std::min<LONG>(exposed.bottom, size.cy);
    if (right <= exposed.left || bottom <= exposed.top)
        return;
    // A copy reads its source through the source's transform, which would
    // shrink the picture back; it copies device pixels as they are.
    XFORM drawing;
    GetWorldTransform(memory, &drawing);
    ModifyWorldTransform(memory, nullptr, MWT_IDENTITY);
    BitBlt(target, exposed.left, exposed.top, right - exposed.left, bottom - exposed.top, memory, exposed.left,
           exposed.top, SRCCOPY);
    // Without this the next cells would be drawn unscaled.
    SetWorldTransform(memory, &drawing);
}

std::vector<std::uint32_t> Board_bitmap::pixels() const
{
    const std::lock_guard guard(bitmap_lock);
    const SIZE size = device_size();
    // Rows of 32-bit pixels need no padding, so the whole picture is one unbroken run, top row
    // first.
    return std::vector<std::uint32_t>(bits, bits + static_cast<std::size_t>(size.cx) * size.cy);
}

}  // namespace hexmarch
