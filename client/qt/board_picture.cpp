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
    // Vector tips with their round caps reach past the box by under 2 pixels.
    return QRect(cell.x, cell.y, cell_box, cell_box).adjusted(-2, -2, 2, 2);
}

void Board_picture::draw_cell(const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side)
{
    {
        const std::lock_guard image_guard(image_lock);
        QPainter painter(&image);
        // A fresh surface for each cell: black pen, white brush, as a new
        // drawing context starts; whatever draw_on leaves selected goes with it.
        Qt_surface surface(painter);
        const std::lock_guard cells_guard(board.cells_lock);
        cell.draw_on(surface, hide_enemy_vectors, own_side);
    }
    if (on_painted && full_drawer.load() != std::this_thread::get_id())
        on_painted(cell_rect(cell));
}

void Board_picture::draw_board()
{
    full_drawer.store(std::this_thread::get_id());
    // Board::draw's loop, but through this picture whatever board.window is.
    for (const Cell& cell : board.cells)
        cell.draw(*this, board.hide_enemy_vectors, board.own_side);
    full_drawer.store(std::thread::id{});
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
