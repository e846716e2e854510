#pragma once
// Shapes drawn once into a small transparent image and copied from then on
// wherever the same shape comes again with the same pen and brush. With
// antialiasing off and every corner on a whole pixel, the pixels a shape
// covers depend only on where its points lie relative to each other, so a
// copy gives exactly the pixels that drawing it there would: the board's
// hexagons come in a few hundred colours, its discs, rings and vector lines
// in a few sizes, and copying them is several times cheaper than filling
// and outlining each.
//
// Owned by the board picture and used under its image lock (one thread at a
// time). Bounded: a shape larger than a cell or two, a polygon of many
// corners, and every new shape once a few thousand are kept, are left to
// the caller to draw.

#include "client/drawing_surface.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

class QPainter;

namespace hexmarch {

class Shape_stamps {
public:
    // Each copies the shape, drawn with the pen and brush given, onto
    // painter from a stamp and returns true; false when it has no stamp for
    // it and cannot make one, and the caller draws it. painter's pen and
    // brush do not matter. Points as Qt_surface takes them.
    bool polygon(QPainter& painter, std::span<const Point> points, const Pen_style& pen, const Brush_style& brush);
    bool ellipse(QPainter& painter, QPoint top_left, int width, int height, const Pen_style& pen,
                 const Brush_style& brush);
    bool line(QPainter& painter, QPoint from, QPoint to, const Pen_style& pen);

    std::size_t size() const { return stamps.size(); }

private:
    // Kind, pen, brush, then the shape's own numbers.
    struct Key {
        std::array<std::int32_t, 24> values{};
        std::size_t size = 0;

        void push(std::int32_t value) { values[size++] = value; }
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Key_hash {
        std::size_t operator()(const Key& key) const;
    };
    struct Stamp {
        QImage image;
        QPoint offset;  // of the image's top left from the shape's anchor
    };

    // Starts the key of a shape of kind with pen and brush.
    void begin_key(std::int32_t kind, const Pen_style& pen, const Brush_style& brush);
    // The stamp for the key, made when new by draw(painter, origin), which
    // paints the shape with its anchor at origin; reach is the box around
    // the anchor that the shape's pixels may cover. nullptr for a shape too
    // large to keep or when the stamps are full.
    template <class Draw>
    const Stamp* find_or_make(QPoint reach_low, QPoint reach_high, const Pen_style& pen, const Brush_style& brush,
                              const Draw& draw);

    Key key;  // scratch, reused
    std::unordered_map<Key, Stamp, Key_hash> stamps;
};

}  // namespace hexmarch
