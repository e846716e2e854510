#pragma once
// The client window's picture of the board: a QImage one pixel larger each
// way than the board picture (the window's client area is), painted cell by
// cell by the renderer and shown by the board widget.
//
// Two threads draw into it: the window thread (draw_board on a paint) and
// the server-link thread (draw_cell for each changed or revealed cell, via
// Board::read_changes). Each cell is painted whole under the image lock, so
// the two never paint at once and the widget never copies half a cell; the
// board's cells_lock is held while the cell is read, so no cell is drawn
// half-stored. Lock order: image lock, then cells_lock.

#include "game/board.h"
#include "game/board_window.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class QPainter;

namespace hexmarch {

class Board_picture : public Board_window {
public:
    static constexpr int width = picture_width + 1;    // 997
    static constexpr int height = picture_height + 1;  // 685

    // The image starts in the system window colour (QPalette's Window role;
    // create the QApplication first for the platform's palette), so the
    // parts that no hexagon covers look like the rest of the window.
    explicit Board_picture(const Board& board);
    Board_picture(const Board_picture&) = delete;
    Board_picture& operator=(const Board_picture&) = delete;

    // Called after each painting with the rectangle that changed: a cell's
    // box grown by 2 pixels after draw_cell, the whole picture after
    // draw_board. It runs on the thread that drew, without any lock held,
    // so it should only queue a widget update into the GUI thread. Set it
    // before any thread draws; it is not guarded.
    std::function<void(QRect)> on_painted;

    // Board_window: paints one cell, from any thread.
    void draw_cell(const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side) override;

    // Paints every cell in index order through this picture (the whole
    // board), then reports the whole picture once. It holds the image lock
    // throughout: a single cell drawn by another thread meanwhile waits and
    // is painted after the pass.
    void draw_board();

    // Copies the exposed part of the picture to the same place on the
    // painter's device (the widget's paint event).
    void paint(QPainter& painter, const QRect& exposed) const;

    // A copy of the picture between two paintings (never inside a pass).
    QImage snapshot() const;

    // The rectangle a cell's painting may touch: its box and the tips of
    // its vector lines.
    static QRect cell_rect(const Cell& cell);

private:
    void paint_cell(QPainter& painter, const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side);

    const Board& board;
    mutable std::mutex image_lock;
    QImage image;
    // The thread inside draw_board: its cells go to the pass's painter and
    // report nothing. full_painter is used by that thread alone.
    std::atomic<std::thread::id> full_drawer{};
    QPainter* full_painter = nullptr;
};

}  // namespace hexmarch
