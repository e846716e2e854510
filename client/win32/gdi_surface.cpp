/*
 * Draws the renderer's shapes into a GDI context with one pen and one brush that it owns.
 * Selecting a style makes a new GDI object, swaps it in, deletes the old one and returns the
 * previous style, so a caller can put it back later.
 */
#include "client/win32/gdi_surface.h"

#include <array>
#include <vector>

namespace hexmarch {
namespace {

COLORREF to_gdi(Colour colour) { return RGB(colour.red, colour.green, colour.blue); }

HPEN make_pen(const Pen_style& pen) { return CreatePen(PS_SOLID, pen.width, to_gdi(pen.colour)); }

// Null stands for the hollow brush, which is a stock object and not the surface's to delete.
HBRUSH make_brush(const Brush_style& brush)
{
    return brush.hollow ? nullptr : CreateSolidBrush(to_gdi(brush.colour));
}

}  // namespace

// Members are built in the order they are declared, so pen and brush hold their defaults before
// own_pen and own_brush are made from them.
Gdi_surface::Gdi_surface(HDC context)
    : context(context), own_pen(make_pen(pen)), own_brush(make_brush(brush))
{
    first_pen = SelectObject(context, own_pen);
    first_brush = SelectObject(context, own_brush);
}

Gdi_surface::~Gdi_surface()
{
    // The first objects go back before the deletions, because GDI does not delete a pen or brush
    // still selected into a context.
    SelectObject(context, first_pen);
    SelectObject(context, first_brush);
    DeleteObject(own_pen);
    if (own_brush != nullptr)
        DeleteObject(own_brush);
}

Pen_style Gdi_surface::select_pen(const Pen_style& selected)
{
    const Pen_style previous = pen;
    pen = selected;
    HPEN made = make_pen(pen);
    // The new pen replaces the old in the context first, so the old one is free to be deleted.
    SelectObject(context, made);
    DeleteObject(own_pen);
    own_pen = made;
    return previous;
}

Brush_style Gdi_surface::select_brush(const Brush_style& selected)
{
    const Brush_style previous = brush;
    brush = selected;
    HBRUSH made = make_brush(brush);
    SelectObject(context, made != nullptr ? static_cast<HGDIOBJ>(made) : GetStockObject(HOLLOW_BRUSH));
    if (own_brush != nullptr)
        DeleteObject(own_brush);
    own_brush = made;
    return previous;
}

void Gdi_surface::polygon(std::span<const Point> points)
{
    // A cell's outline has 7 points; more is never asked for but still drawn.
    std::array<POINT, 8> few{};
    std::vector<POINT> many;
    POINT* corners = few.data();
    // Up to 8 points need no allocation.
    if (points.size() > few.size()) {
        many.resize(points.size());
        corners = many.data();
    }
    for (std::size_t i = 0; i < points.size(); ++i)
        corners[i] = POINT{points[i].x, points[i].y};
    Polygon(context, corners, static_cast<int>(points.size()));
}

void Gdi_surface::ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // GDI's box has the same meaning: right and bottom lie just outside.
    Ellipse(context, left, top, right, bottom);
}

void Gdi_surface::move_to(Point to) { MoveToEx(context, to.x, to.y, nullptr); }

void Gdi_surface::line_to(Point to) { LineTo(context, to.x, to.y); }

}  // namespace hexmarch
