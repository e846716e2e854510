#include "client/qt/qt_surface.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPolygon>
#include <QRect>

#include <vector>

namespace hexmarch {
namespace {

QColor to_qt(Colour colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

QPen to_qt(const Pen_style& pen)
{
    return QPen(QBrush(to_qt(pen.colour)), pen.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QBrush to_qt(const Brush_style& brush)
{
    return brush.hollow ? QBrush(Qt::NoBrush) : QBrush(to_qt(brush.colour));
}

}  // namespace

Qt_surface::Qt_surface(QPainter& painter) : painter(painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(to_qt(pen));
    painter.setBrush(to_qt(brush));
}

Pen_style Qt_surface::select_pen(const Pen_style& selected)
{
    const Pen_style previous = pen;
    pen = selected;
    painter.setPen(to_qt(pen));
    return previous;
}

Brush_style Qt_surface::select_brush(const Brush_style& selected)
{
    const Brush_style previous = brush;
    brush = selected;
    painter.setBrush(to_qt(brush));
    return previous;
}

void Qt_surface::polygon(std::span<const Point> points)
{
    QPolygon shape;
    shape.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
        shape.append(QPoint(p.x, p.y));
    painter.drawPolygon(shape, Qt::OddEvenFill);
}

void Qt_surface::ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // QPainter's outline of QRect(l, t, w, h) covers w + 1 pixels, the box
    // covers right - left: one less each way.
    const int w = right - left - 1;
    const int h = bottom - top - 1;
    if (w <= 0 && h <= 0) {
        // A 1-pixel circle, which QPainter would drop as empty.
        if (w == 0 && h == 0)
            painter.drawPoint(left, top);
        return;
    }
    painter.drawEllipse(QRect(left, top, w, h));
}

void Qt_surface::move_to(Point to)
{
    position = QPoint(to.x, to.y);
}

void Qt_surface::line_to(Point to)
{
    const QPoint end(to.x, to.y);
    painter.drawLine(position, end);
    position = end;
}

}  // namespace hexmarch
