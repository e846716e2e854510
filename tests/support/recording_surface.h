#pragma once
// A drawing surface that draws nothing and remembers every call, with the
// pen and brush in force at each shape, so tests can read back exactly what
// the renderer asked for.

#include "client/drawing_surface.h"

#include <cstdint>
#include <vector>

namespace hexmarch {

struct Recorded_call {
    enum class Kind { select_pen, select_brush, polygon, ellipse, move_to, line };

    Kind kind;
    Pen_style pen;      // selected, or in force for a shape
    Brush_style brush;  // the same
    // polygon: its points; ellipse: (left, top) and (right, bottom);
    // move_to: the point; line: from and to.
    std::vector<Point> points;
};

class Recording_surface : public Drawing_surface {
public:
    Pen_style select_pen(const Pen_style& pen) override;
    Brush_style select_brush(const Brush_style& brush) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void move_to(Point to) override;
    void line_to(Point to) override;

    std::vector<Recorded_call> calls;

    // The calls of one kind, in order.
    std::vector<Recorded_call> of_kind(Recorded_call::Kind kind) const;
    Pen_style current_pen() const { return pen; }
    Brush_style current_brush() const { return brush; }

private:
    Pen_style pen = default_pen;
    Brush_style brush = default_brush;
    Point position;
};

}  // namespace hexmarch
