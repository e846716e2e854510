#include "client/qt/qt_surface.h"

#include "client/qt/qt_styles.h"
#include "client/qt/shape_stamps.h"

#include <QPolygon>
#include <QRect>

namespace hexmarch {

Qt_surface::Qt_surface(QPainter& painter, Shape_stamps* stamps) : painter(painter), stamps(stamps)
{
}

Pen_style Qt_surface::select_pen(const Pen_style& selected)
{
    const Pen_style previous = pen;
    pen = selected;
    painter_current = false;
    return previous;
}

Brush_style Qt_surface::select_brush(const Brush_style& selected)
{
    const Brush_style previous = brush;
    brush = selected;
    painter_current = false;
    return previous;
}

QPainter& Qt_surface::direct()
{
    // Only here: most shapes come from stamps, and handing QPainter a pen
    // and a brush costs more than copying a stamp.
    if (!painter_current) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(to_qt(pen));
        painter.setBrush(to_qt(brush));
        painter_current = true;
    }
    return painter;
}

void Qt_surface::polygon(std::span<const Point> points)
{
    if (stamps != nullptr && stamps->polygon(points, pen, brush))
        return;
    QPolygon shape;
    shape.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
        shape.append(QPoint(p.x, p.y));
    direct().drawPolygon(shape, Qt::OddEvenFill);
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
            direct().drawPoint(left, top);
        return;
    }
    if (stamps == nullptr || !stamps->ellipse(QPoint(left, top), w, h, pen, brush))
        direct().drawEllipse(QRect(left, top, w, h));
}

void Qt_surface::move_to(Point to)
{
    position = QPoint(to.x, to.y);
}

void Qt_surface::line_to(Point to)
{
    const QPoint end(to.x, to.y);
    if (stamps == nullptr || !stamps->line(position, end, pen))
        direct().drawLine(position, end);
    position = end;
}

}  // namespace hexmarch
