/*
 * Keeps the selected pen, brush and position, and appends one record for each drawing call. A
 * record holds copies of the pen and brush, so later selections leave it unchanged.
 */
#include "tests/support/recording_surface.h"

namespace hexmarch {

Pen_style Recording_surface::select_pen(const Pen_style& selected)
{
    const Pen_style previous = pen;
    pen = selected;
    // Recorded after the change, so the record shows the new pen; the old one is returned for the
    // caller to select again.
    calls.push_back({Recorded_call::Kind::select_pen, pen, brush, {}});
    return previous;
}

Brush_style Recording_surface::select_brush(const Brush_style& selected)
{
    const Brush_style previous = brush;
    brush = selected;
    calls.push_back({Recorded_call::Kind::select_brush, pen, brush, {}});
    return previous;
}

void Recording_surface::polygon(std::span<const Point> points)
{
    calls.push_back({Recorded_call::Kind::polygon, pen, brush, {points.begin(), points.end()}});
}

void Recording_surface::ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    calls.push_back({Recorded_call::Kind::ellipse, pen, brush, {{left, top}, {right, bottom}}});
}

void Recording_surface::move_to(Point to)
{
    position = to;
    calls.push_back({Recorded_call::Kind::move_to, pen, brush, {to}});
}

void Recording_surface::line_to(Point to)
{
    // Recorded before the position moves, as the line starts at the old one. After move_to (1, 1),
    // lines to (5, 1) and (5, 9) are recorded as (1, 1) to (5, 1) and (5, 1) to (5, 9).
    calls.push_back({Recorded_call::Kind::line, pen, brush, {position, to}});
    position = to;
}

std::vector<Recorded_call> Recording_surface::of_kind(Recorded_call::Kind kind) const
{
    std::vector<Recorded_call> found;
    for (const Recorded_call& call : calls)
        if (call.kind == kind)
            found.push_back(call);
    return found;
}

}  // namespace hexmarch
