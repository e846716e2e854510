#pragma once
// The drawing surface over a QPainter (the client paints its board picture,
// a QImage, with it). Antialiasing is off so that colours stay exact and
// the cells' shared sides line up pixel for pixel. Pens have square caps
// and mitre joins: a 3-pixel vector line then runs on 1.5 pixels past its
// end, just across the side it points at, and QPainter draws square-capped
// thick lines several times faster than round ones.
//
// A fresh surface carries a black 1-pixel pen and a white brush; it hands
// its pen and brush (and antialiasing off) to the painter when it draws
// with it, so the painter's own settings before do not matter, and after
// it they are whatever the surface last drew with. The painter must stay
// active while the surface lives. With stamps (copying into the painter's
// image), shapes seen before are copied from them: the same pixels, drawn
// faster. One thread at a time.

#include "client/drawing_surface.h"

#include <QPainter>
#include <QPoint>

namespace hexmarch {

class Shape_stamps;

class Qt_surface : public Drawing_surface {
public:
    explicit Qt_surface(QPainter& painter, Shape_stamps* stamps = nullptr);

    Pen_style select_pen(const Pen_style& pen) override;
    Brush_style select_brush(const Brush_style& brush) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void move_to(Point to) override;
    void line_to(Point to) override;

private:
    // The painter, carrying the current pen and brush.
    QPainter& direct();

    QPainter& painter;
    Shape_stamps* stamps;
    Pen_style pen = default_pen;
    Brush_style brush = default_brush;
    QPoint position;
    bool painter_current = false;  // the painter carries pen and brush
};

}  // namespace hexmarch
