#pragma once
// The client window's picture of the board: a QImage one pixel larger each
// way than the board picture (the window's client area is), painted cell by
// cell by the renderer and shown by the board widget.
//
// Two threads draw into it: the window thread (draw_board on a paint) and
// the server-link thread (draw_cells with the cells an update changed or
// revealed). Each pass paints under the image lock, so the two never paint
// at once and the widget never copies half a cell; the board's cells_lock
// is held while a cell is read, so no cell is drawn half-stored. Lock
// order: image lock, then cells_lock.

#include "client/board_window.h"
#include "client/renderer.h"
#include "client/qt/shape_stamps.h"
#include "game/board.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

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

    // Called once after each pass with the rectangle that changed: the
    // bounds of the cells' boxes grown by 2 pixels after draw_cells, the
    // whole picture after draw_board. It runs on the thread that drew,
    // without any lock held, so it should only queue a widget update into
    // the GUI thread. Set it before any thread draws; it is not guarded.
    std::function<void(QRect)> on_painted;

    // Board_window: paints the cells in order, from any thread, then
    // reports them once.
    void draw_cells(std::span<const Cell* const> cells) override;

    // Paints every cell in index order (the whole board), then reports the
    // whole picture once. Cells drawn by another thread meanwhile wait and
    // are painted after the pass.
    void draw_board();

    // Copies the exposed part of the picture to the same place on the
    // painter's device (the widget's paint event).
    void paint(QPainter& painter, const QRect& exposed) const;

    // A copy of the picture between two paintings (never inside a pass).
    QImage snapshot() const;

    // Another board to show (the window joined another game), drawn whole.
    // Window thread, while no server link draws into this picture.
    void show_board(const Board& shown);
    // The window's choices over the cells; a change draws the board again.
    // Window thread.
    void set_look(const Cell_look& look);
    Cell_look look() const;

    // The rectangle a cell's painting may touch: its box and the tips of
    // its vector lines.
    static QRect cell_rect(const Cell& cell);

private:
    // Paints the cells with one painter under the image lock.
    template <class Cells>
    void paint_cells(const Cells& cells);

    const Board* board;  // under image_lock
    mutable std::mutex image_lock;
    Cell_look chosen_look;  // under image_lock
    QImage image;
    Shape_stamps stamps;  // under image_lock
};

}  // namespace hexmarch
