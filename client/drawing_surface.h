#pragma once
// The few drawing operations the board renderer needs. The Qt client paints
// them into the window's picture; the tests record them.
//
// A surface has one current pen and one current brush. Shapes use the pen
// for their outline (and a line for itself) and the brush for their inside.
// Selecting a pen or brush returns the one it replaces, so that whoever
// selected it can put the old one back (see Pen and Brush in
// client/renderer.h). A fresh surface carries a black pen 1 pixel wide and a
// solid white brush.
//
// A surface is used by one thread at a time.

#include "game/geometry.h"

#include <cstdint>
#include <span>

namespace hexmarch {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Colour&, const Colour&) = default;
};

// A solid pen.
struct Pen_style {
    Colour colour;
    int width = 1;  // pixels

    friend bool operator==(const Pen_style&, const Pen_style&) = default;
};

// A solid brush, or the hollow one that fills nothing.
struct Brush_style {
    Colour colour;
    bool hollow = false;

    static constexpr Brush_style solid(Colour colour) { return {colour, false}; }
    static constexpr Brush_style none() { return {{}, true}; }

    friend bool operator==(const Brush_style&, const Brush_style&) = default;
};

inline constexpr Pen_style default_pen{{0, 0, 0}, 1};
inline constexpr Brush_style default_brush = Brush_style::solid({255, 255, 255});

class Drawing_surface {
public:
    virtual ~Drawing_surface() = default;

    // Makes the pen (brush) current and returns the one that was.
    virtual Pen_style select_pen(const Pen_style& pen) = 0;
    virtual Brush_style select_brush(const Brush_style& brush) = 0;

    // A closed polygon through the points: outlined with the pen, filled
    // with the brush.
    virtual void polygon(std::span<const Point> points) = 0;

    // The ellipse inscribed in the box whose right and bottom edges lie just
    // outside it (a box of (0, 0, 3, 3) is 3 pixels across), outlined with
    // the pen and filled with the brush.
    virtual void ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) = 0;

    // The current position, where the next line starts.
    virtual void move_to(Point to) = 0;
    // A line with the pen from the current position to the point, which then
    // becomes the current position.
    virtual void line_to(Point to) = 0;
};

}  // namespace hexmarch
