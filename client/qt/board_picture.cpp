#include "client/qt/board_picture.h"

#include "client/qt/qt_surface.h"
#include "client/renderer.h"
#include "game/cell.h"

#include <QPainter>
#include <QPalette>

namespace hexmarch {

Board_picture::Board_picture(const Board& board)
    : board(&board), image(width, height, QImage::Format_RGB32)
{
    image.fill(QPalette().color(QPalette::Window));
}

QRect Board_picture::cell_rect(const Cell& cell)
{
    // The hexagon reaches x + 24 and y + 24, the vector tips a pixel further.
    return QRect(cell.x, cell.y, cell_box, cell_box).adjusted(-2, -2, 2, 2);
}

template <class Cells>
void Board_picture::paint_cells(const Cells& cells)
{
    // One painter for the whole pass: opening one per cell costs about a
    // microsecond a cell.
    const std::lock_guard image_guard(image_lock);
    stamps.copy_into(image);
    QPainter painter(&image);
    // A fresh surface for each cell: black pen, white brush, as a new
    // drawing context starts; whatever the renderer leaves selected goes
    // with it.
    draw_cells_as_seen(*board, cells, [&] { return Qt_surface(painter, &stamps); }, chosen_look);
}

void Board_picture::draw_cells(std::span<const Cell* const> cells)
{
    if (cells.empty())
        return;
    paint_cells(cells);
    if (!on_painted)
        return;
    QRect changed;
    for (const Cell* cell : cells)
        changed = changed.united(cell_rect(*cell));
    on_painted(changed);
}

void Board_picture::draw_board()
{
    // The board is only ever swapped on this thread, which also calls this.
    paint_cells(board->cells);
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

namespace hexmarch {

void Board_picture::show_board(const Board& shown)
{
    {
        const std::lock_guard guard(image_lock);
        board = &shown;
    }
    draw_board();
}

void Board_picture::set_look(const Cell_look& look)
{
    {
        const std::lock_guard guard(image_lock);
        if (look == chosen_look)
            return;
        chosen_look = look;
    }
    draw_board();
}

Cell_look Board_picture::look() const
{
    const std::lock_guard guard(image_lock);
    return chosen_look;
}

}  // namespace hexmarch
