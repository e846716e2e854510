#pragma once
// Shapes drawn once into a small transparent image and copied from then on
// wherever the same shape comes again with the same pen and brush. With
// antialiasing off and every corner on a whole pixel, the pixels a shape
// covers depend only on where its points lie relative to each other, so a
// copy gives exactly the pixels that drawing it there would: the board's
// hexagons come in a few hundred colours, its discs, rings and vector lines
// in a few sizes. A stamp keeps only the rows of pixels the shape covers
// and copies them straight into the picture, several times cheaper than
// filling and outlining the shape or blending an image.
//
// Owned by the board picture and used under its image lock (one thread at a
// time). Bounded: a shape larger than a cell or two, a polygon of many
// corners, and every new shape once a few thousand are kept, are left to
// the caller to draw.

#include "client/drawing_surface.h"

#include <QPoint>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class QImage;

namespace hexmarch {

class Shape_stamps {
public:
    // The picture the copies go into, 32 bits a pixel (RGB32), until the
    // next call. Call it before a painter opens on the picture, so that the
    // painter and the copies write the same pixels; the picture must not be
    // shared, resized or destroyed while the copies go on.
    void copy_into(QImage& picture);

    // Each copies the shape, as drawn with the pen and brush given, into
    // the picture and returns true; false when there is no stamp for it
    // and none can be made, and the caller draws it. Points as Qt_surface
    // takes them.
    bool polygon(std::span<const Point> points, const Pen_style& pen, const Brush_style& brush);
    bool ellipse(QPoint top_left, int width, int height, const Pen_style& pen, const Brush_style& brush);
    bool line(QPoint from, QPoint to, const Pen_style& pen);

    std::size_t size() const { return stamps.size(); }

private:
    // Kind, pen, brush, then the shape's own numbers.
    struct Key {
        std::array<std::int32_t, 24> values{};
        std::size_t size = 0;

        void push(std::int32_t value) { values[size++] = value; }
        friend bool operator==(const Key& a, const Key& b)
        {
            return a.size == b.size && std::equal(a.values.begin(), a.values.begin() + a.size, b.values.begin());
        }
    };
    struct Key_hash {
        std::size_t operator()(const Key& key) const;
    };
    // Pixels the shape covers on one row, left to right.
    struct Run {
        std::int16_t dx;  // from the shape's anchor
        std::int16_t dy;
        std::int16_t length;
        std::uint32_t first;  // index of its first pixel in Stamp::pixels
    };
    struct Stamp {
        std::vector<Run> runs;
        std::vector<std::uint32_t> pixels;
    };

    // Starts the key of a shape of kind with pen and brush.
    void begin_key(std::int32_t kind, const Pen_style& pen, const Brush_style& brush);
    // The stamp for the key, made when new by draw(painter, origin), which
    // paints the shape with its anchor at origin; reach is the box around
    // the anchor that the shape's pixels may cover. nullptr for a shape too
    // large to keep, when the stamps are full or without a picture.
    template <class Draw>
    const Stamp* find_or_make(QPoint reach_low, QPoint reach_high, const Pen_style& pen, const Brush_style& brush,
                              const Draw& draw);
    // Copies the stamp's pixels with its anchor at the point, clipped to the
    // picture.
    void copy(const Stamp& stamp, QPoint anchor) const;

    std::uint32_t* target = nullptr;
    std::ptrdiff_t stride = 0;  // pixels from one row to the next
    int target_width = 0;
    int target_height = 0;
    Key key;  // scratch, reused
    std::unordered_map<Key, Stamp, Key_hash> stamps;
};

}  // namespace hexmarch
