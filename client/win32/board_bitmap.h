#pragma once
// The client window's picture of the board on Windows: a bitmap one pixel
// larger each way than the board picture, at the monitor's scale (dots per
// inch over 96: the renderer's board pixels drawn through a GDI world
// transform, so lines and discs stay sharp), painted cell by cell by the
// renderer and copied to the window when it paints.
//
// Two threads draw into it: the window thread (draw_board) and the
// server-link thread (draw_cells). Each pass paints under the bitmap lock,
// so the two never paint at once and the window never copies half a cell;
// the board's cells_lock is held while a cell is read. Lock order: bitmap
// lock, then cells_lock. After each pass the window is asked to repaint the
// part that changed (InvalidateRect, which waits for no thread).

#include "client/board_window.h"
#include "client/renderer.h"
#include "game/board.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace hexmarch {

class Board_bitmap : public Board_window {
public:
    static constexpr int width = picture_width + 1;    // 997
    static constexpr int height = picture_height + 1;  // 685

    // Starts in the system window colour, like the rest of the client area.
    explicit Board_bitmap(const Board& board, int dpi = 96);
    ~Board_bitmap() override;
    Board_bitmap(const Board_bitmap&) = delete;
    Board_bitmap& operator=(const Board_bitmap&) = delete;

    // The window whose client area shows the bitmap; none: nothing is asked
    // to repaint. Set before any thread draws.
    HWND window = nullptr;

    void draw_cells(std::span<const Cell* const> cells) override;
    // Every cell in index order, then the whole bitmap is shown.
    void draw_board();
    // A new scale (the window moved to another monitor): the bitmap is made
    // again, blank; draw_board follows. Window thread.
    void set_dpi(int dpi);
    int dpi() const { return scale_dpi; }
    // How cells are drawn (outlines, the board revealed); a change draws
    // the whole board again. Window thread.
    void set_look(const Cell_look& look);
    Cell_look look() const;
    // The bitmap's size in device pixels, and between the two kinds of pixel.
    SIZE device_size() const;
    int to_device(int board_pixels) const;
    int to_board(int device_pixels) const;
    // Copies the bitmap to the same place in the painted context (WM_PAINT).
    void paint(HDC target, const RECT& exposed) const;
    // The bitmap's pixels, 0x00RRGGBB, row by row from the top, device_size
    // wide (tests).
    std::vector<std::uint32_t> pixels() const;

private:
    template <class Cells>
    void paint_cells(const Cells& cells);
    void make_bitmap();
    void free_bitmap();

    const Board& board;
    std::atomic<int> scale_dpi;  // the link thread reads it for its invalidations
    mutable std::mutex bitmap_lock;
    Cell_look chosen_look;  // under bitmap_lock
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ first_bitmap = nullptr;
    std::uint32_t* bits = nullptr;
};

}  // namespace hexmarch
