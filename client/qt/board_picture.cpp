#include "client/qt/board_picture.h"

#include "client/qt/qt_surface.h"
#include "game/cell.h"

#include <QPainter>
#include <QPalette>

namespace hexmarch {

Board_picture::Board_picture(const Board& board)
    : board(board), image(width, height, QImage::Format_RGB32)
{
    image.fill(QPalette().color(QPalette::Window));
}

QRect Board_picture::cell_rect(const Cell& cell)
{
    // The hexagon reaches x + 24 and y + 24, the vector tips a pixel further.
    return QRect(cell.x, cell.y, cell_box, cell_box).adjusted(-2, -2, 2, 2);
}

void Board_picture::paint_cell(QPainter& painter, const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side)
{
    // A fresh surface for each cell: black pen, white brush, as a new
    // drawing context starts; whatever draw_on leaves selected goes with it.
    Qt_surface surface(painter);
    const std::lock_guard cells_guard(board.cells_lock);
    cell.draw_on(surface, hide_enemy_vectors, own_side);
}

void Board_picture::draw_cell(const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side)
{
    if (full_drawer.load() == std::this_thread::get_id()) {
        // Inside draw_board, which holds the image lock and its painter.
        paint_cell(*full_painter, cell, hide_enemy_vectors, own_side);
        return;
    }
    {
        const std::lock_guard image_guard(image_lock);
        QPainter painter(&image);
        paint_cell(painter, cell, hide_enemy_vectors, own_side);
    }
    if (on_painted)
        on_painted(cell_rect(cell));
}

void Board_picture::draw_board()
{
    {
        // One painter for the whole pass: opening one per cell costs about a
        // microsecond a cell. Single cells from the other thread wait.
        const std::lock_guard image_guard(image_lock);
        QPainter painter(&image);
        full_painter = &painter;
        full_drawer.store(std::this_thread::get_id());
        // Reset however the pass ends: a trap in one cell's drawing throws.
        struct Pass_end {
            Board_picture& picture;
            ~Pass_end()
            {
                picture.full_drawer.store(std::thread::id{});
                picture.full_painter = nullptr;
            }
        } pass_end{*this};
        bool hide = false;
        std::int32_t side = 0;
        {
            // The link thread rewrites the switches with a new board.
            const std::lock_guard cells_guard(board.cells_lock);
            hide = board.hide_enemy_vectors;
            side = board.own_side;
        }
        // Board::draw's loop, but through this picture whatever board.window is.
        for (const Cell& cell : board.cells)
            cell.draw(*this, hide, side);
    }
    if (on_painted)
        on_painted(QRect(0, 0, width, height));
}

void Board_picture::paint(QPainter& painter, const QRect& exposed) const
{
    const std::lock_guard guard(image_lock);
    painter.drawImage(exposed.topLeft(), image, exposed);
}

QImage Board_picture::snapshot() const
{
    const std::lock_guard guard(image_lock);
    return image.copy();
}

}  // namespace hexmarch
