#pragma once
// The surface's pens and brushes as QPainter takes them: solid, square caps
// and mitred corners, as the renderer's pictures were drawn. Any thread.

#include "client/drawing_surface.h"

#include <QBrush>
#include <QColor>
#include <QPen>

namespace hexmarch {

inline QColor to_qt(Colour colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

inline QPen to_qt(const Pen_style& pen)
{
    return QPen(QBrush(to_qt(pen.colour)), pen.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

inline QBrush to_qt(const Brush_style& brush)
{
    return brush.hollow ? QBrush(Qt::NoBrush) : QBrush(to_qt(brush.colour));
}

}  // namespace hexmarch
