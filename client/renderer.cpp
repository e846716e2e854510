/*
 * Draws one cell of the board onto a Drawing_surface, from the bottom up: terrain hexagon, owner
 * rings, troop disc, vectors, and the ring of a base. Pen and Brush select a style for as long as
 * they live and put the previous one back when destroyed, so their scopes must nest. draw_cell
 * relies on this to leave the surface with the caller's pen and brush on every return.
 */
#include "client/renderer.h"

#include "game/cell.h"
#include "game/game_end.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace hexmarch {

Pen::Pen(Drawing_surface& surface, Colour colour, int width)
    : surface(surface), previous(surface.select_pen({colour, width}))
{
}

Pen::~Pen()
{
    surface.select_pen(previous);
}

Brush::Brush(Drawing_surface& surface, Colour colour)
    : surface(surface), previous(surface.select_brush(Brush_style::solid(colour)))
{
}

Brush::~Brush()
{
    surface.select_brush(previous);
}

// The box is exactly diameter wide, also for odd values: 7 gives h 3 and a box from cx - 3 to cx +
// 4.
void draw_circle(Drawing_surface& surface, std::int32_t cx, std::int32_t cy, std::int32_t diameter)
{
    const std::int32_t h = diameter / 2;
    surface.ellipse(cx - h, cy - h, cx - h + diameter, cy - h + diameter);
}

namespace {

Colour terrain_colour(const Cell& cell, bool explored)
{
    if (!explored)
        return unexplored_grey;
    // The size of the height sets the shade and its sign picks the colours: blue alone below zero,
    // red and green from zero up.
    const int b = std::abs(static_cast<int>(cell.height * terrain_scale * terrain_span));
    const auto fade = static_cast<std::uint8_t>(terrain_span - b * terrain_fade);
    if (cell.height < 0)
        return {0, 0, fade};
    return {static_cast<std::uint8_t>(b * land_red), fade, 0};
}

}  // namespace

void draw_cell(Drawing_surface& surface, const Cell& cell, bool hide_enemy_vectors, std::int32_t own_side,
               const Cell_look& look)
{
    const bool explored = cell.explored || look.reveal_all;
    const Brush terrain(surface, terrain_colour(cell, explored));
    std::array<Point, hexagon_outline.size()> outline;
    for (std::size_t i = 0; i < outline.size(); ++i)
        outline[i] = {cell.x + hexagon_outline[i].x, cell.y + hexagon_outline[i].y};
    surface.polygon(outline);
    // Leaving here keeps the owner, troops, vectors and base of an unexplored cell off the board.
    if (!explored)
        return;
    // The range test stands before the index into side_colours, as a cell without an owner has
    // none. The rings are drawn with no brush so that the terrain stays visible inside them.
    if (look.outline_owners && cell.owner >= 0 && cell.owner < sides && holds(cell.owner, cell.owner, cell.troops, cell.is_base)) {
        const Pen edge(surface, side_colours[static_cast<std::size_t>(cell.owner)], 1);
        const Brush_style before = surface.select_brush(Brush_style::none());
        for (const auto& ring : {owner_ring_outer, owner_ring_inner}) {
            for (std::size_t i = 0; i < outline.size(); ++i)
                outline[i] = {cell.x + ring[i].x, cell.y + ring[i].y};
            surface.polygon(outline);
        }
        surface.select_brush(before);
    }

    const Point c = cell.centre();
    // Destroyed in reverse: side brush, side pen, then the terrain brush.
    std::optional<Pen> side_pen;
    std::optional<Brush> side_brush;
    // A cell no side has held since the reset has no colour; the rules give
    // troops and vectors only to held cells, so it has none to show.
    if (cell.owner >= 0 && cell.owner < sides) {
        const Colour colour = side_colours[cell.owner];
        side_pen.emplace(surface, colour, 1);
        side_brush.emplace(surface, colour);

        std::int32_t d = 0;
        if (cell.troops > 0) {
            // Setting the lowest bit makes the diameter odd and at least 1: 6 becomes 7, 7 stays,
            // and even a tiny force gets a disc.
            d = static_cast<std::int32_t>(cell.troops * troop_scale * disc_span) | 1;
            draw_circle(surface, c.x, c.y, d);
        }
        // Vectors run full length from a cell with troops and half length from one without. The
        // integer division drops fractions towards zero, so an offset of 11 becomes 5 and -11
        // becomes -5.
        const std::int32_t q = cell.troops > 0 ? 1 : 2;
        const double r = d / 2;

        const bool hidden = cell.owner != own_side && hide_enemy_vectors && cell.troops <= 0;
        if (!hidden) {
            // The angle advances in the loop header together with i, so it stays in step when
            // continue skips a direction without a vector.
            double a = first_vector_angle;
            for (int i = 0; i < 6; ++i, a += vector_angle_step) {
                if (!cell.vectors[i])
                    continue;
                const Point end{c.x + vector_ends[i].x / q, c.y + vector_ends[i].y / q};
                const Pen line(surface, colour, 3);
                surface.move_to(c);
                surface.line_to(end);
                // The black tick marks the vector's direction on top of the disc, which has the
                // same colour as the line. A disc of diameter 7 gives r 3; with no disc, or one of
                // a single pixel, there is nothing to mark.
                if (d > 2) {
                    const Point tick{c.x + static_cast<std::int32_t>(r * std::cos(a * degrees_to_radians)),
                                     c.y + static_cast<std::int32_t>(r * std::sin(a * degrees_to_radians))};
                    const Pen tick_pen(surface, black, 1);
                    surface.move_to(c);
                    surface.line_to(tick);
                }
            }
        }
    }

    // Needs no restoring here: the destructors of side_brush, if set, and then terrain put the
    // earlier brushes back. Drawn last, the base ring lies over the disc and the vectors.
    surface.select_brush(Brush_style::none());
    if (cell.is_base == 1) {
        const Pen ring(surface, black, 2);
        draw_circle(surface, c.x, c.y, static_cast<std::int32_t>(cell.base_size * base_ring_factor));
    }
}

}  // namespace hexmarch
