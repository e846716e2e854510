#pragma once
// The drawing surface over a GDI drawing context: solid pens (CreatePen)
// and brushes (CreateSolidBrush), the stock hollow brush, Polygon, Ellipse,
// MoveToEx and LineTo. Each selection makes the platform object at once
// and deletes the one it replaces; the surface's last pen and brush go when
// it does, and the context gets back what it carried before.
//
// One thread at a time; the context must outlive the surface.

#include "client/drawing_surface.h"

#include <windows.h>

namespace hexmarch {

class Gdi_surface : public Drawing_surface {
public:
    // Selects the fresh surface's black 1-pixel pen and white brush.
    explicit Gdi_surface(HDC context);
    ~Gdi_surface() override;
    Gdi_surface(const Gdi_surface&) = delete;
    Gdi_surface& operator=(const Gdi_surface&) = delete;

    Pen_style select_pen(const Pen_style& pen) override;
    Brush_style select_brush(const Brush_style& brush) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void move_to(Point to) override;
    void line_to(Point to) override;

private:
    HDC context;
    Pen_style pen = default_pen;
    Brush_style brush = default_brush;
    HPEN own_pen = nullptr;
    HBRUSH own_brush = nullptr;  // none while the hollow one is selected
    HGDIOBJ first_pen = nullptr;
    HGDIOBJ first_brush = nullptr;
};

}  // namespace hexmarch
