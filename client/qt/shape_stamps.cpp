/*
 * Draws each small shape once into a scratch image, keeps its opaque pixels as horizontal runs,
 * and copies those runs into the picture when the shape comes again. polygon, ellipse and line
 * work alike: they fill the shared key, ask find_or_make for the stamp, and pass it to copy with
 * the shape's anchor. The key holds sizes and offsets from the anchor, not positions, so one stamp
 * serves the whole board. copy_into has to come first, because without a target no stamp is found
 * or made and the three return false.
 */
#include "client/qt/shape_stamps.h"

#include "client/qt/qt_styles.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRect>

#include <algorithm>
#include <cstring>

namespace hexmarch {
namespace {

// A stamp at most this many pixels each way; a cell is 24.
constexpr int largest_stamp = 64;
// Nothing is evicted: once this many are kept, known shapes are still copied and new ones are
// refused.
constexpr std::size_t most_stamps = 2048;
// Kind, pen colour and width, brush, corner count before the corners.
constexpr std::size_t polygon_key_head = 5;

enum Kind : std::int32_t { polygon_kind, ellipse_kind, line_kind };

// With components from 0 to 255 the result is never negative, which leaves -1 free to mean a
// hollow brush in the key. Red 1, green 2, blue 3 gives 66051.
std::int32_t packed(Colour colour)
{
    return (colour.red << 16) | (colour.green << 8) | colour.blue;
}

// Square caps run on half the width past a line's ends; a pixel more for
// the rounding of the outline.
QPoint margin(const Pen_style& pen)
{
    return QPoint(pen.width + 1, pen.width + 1);
}

}  // namespace

void Shape_stamps::copy_into(QImage& picture)
{
    // bits() first: it unshares the image, so a painter opened after it
    // writes where the copies do.
    target = reinterpret_cast<std::uint32_t*>(picture.bits());
    // Counted in pixels, not bytes, because target is a pointer to 32-bit pixels: row y starts at
    // target + y * stride.
    stride = picture.bytesPerLine() / 4;
    target_width = picture.width();
    target_height = picture.height();
}

// Mixes in just the values in use, the same ones operator== compares, so equal keys hash alike.
// The cast to 32 bits keeps a negative offset from setting the upper half of the hash through sign
// extension.
std::size_t Shape_stamps::Key_hash::operator()(const Key& key) const
{
    std::uint64_t hash = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < key.size; ++i) {
        hash ^= static_cast<std::uint32_t>(key.values[i]);
        hash *= 0xBF58476D1CE4E5B9u;
        hash ^= hash >> 31;
    }
    return static_cast<std::size_t>(hash);
}

// Starts from an empty key, so nothing of the previous shape remains. It pushes four values; the
// polygon's corner count makes the fifth that polygon_key_head allows for.
void Shape_stamps::begin_key(std::int32_t kind, const Pen_style& pen, const Brush_style& brush)
{
    key = Key{};
    key.push(kind);
    key.push(packed(pen.colour));
    key.push(pen.width);
    key.push(brush.hollow ? -1 : packed(brush.colour));
}

// Looks up the member key, so the caller must have pushed all the shape's numbers before calling.
// The pointer returned stays valid as more stamps are added, since an unordered_map does not move
// its elements when it grows.
template <class Draw>
const Shape_stamps::Stamp* Shape_stamps::find_or_make(QPoint reach_low, QPoint reach_high, const Pen_style& pen,
                                                      const Brush_style& brush, const Draw& draw)
{
    if (target == nullptr)
        return nullptr;
    // Looked up before the limits are tested, so that a full store still serves the stamps it has.
    if (const auto found = stamps.find(key); found != stamps.end())
        return &found->second;
    // Both corners belong to the box, hence the 1. A 10 by 10 ellipse with a pen of width 1 has a
    // margin of 2, so it reaches from -2 to 12 and needs 15 pixels each way.
    const QSize size(reach_high.x() - reach_low.x() + 1, reach_high.y() - reach_low.y() + 1);
    if (size.width() > largest_stamp || size.height() > largest_stamp || stamps.size() >= most_stamps)
        return nullptr;

    // The transparent start lets alpha tell covered pixels from untouched ones. An opaque pixel in
    // this format is stored as 0xFF and its colour, just as RGB32 stores it.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read. The anchor is drawn at
        // -reach_low, which puts the low corner of the box at pixel (0, 0).
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(to_qt(pen));
        painter.setBrush(to_qt(brush));
        draw(painter, -reach_low);
    }
    // Without antialiasing every pixel is covered or not; a pixel covered in
    // part could not be copied as it is, so such a shape is drawn instead.
    Stamp stamp;
    for (int y = 0; y < size.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < size.width();) {
            const std::uint32_t alpha = row[x] >> 24;
            if (alpha == 0) {
                ++x;
                continue;
            }
            if (alpha != 0xFF)
                return nullptr;
            const int start = x;
            while (x < size.width() && row[x] >> 24 == 0xFF)
                ++x;
            // Recorded before the pixels are appended, so pixels.size() is still the index of the
            // run's first one. With reach_low.x() at -2, opaque pixels 3 to 6 become dx 1 and
            // length 4.
            stamp.runs.push_back({static_cast<std::int16_t>(start + reach_low.x()),
                                  static_cast<std::int16_t>(y + reach_low.y()), static_cast<std::int16_t>(x - start),
                                  static_cast<std::uint32_t>(stamp.pixels.size())});
            stamp.pixels.insert(stamp.pixels.end(), row + start, row + x);
        }
    }
    return &stamps.emplace(key, std::move(stamp)).first->second;
}

void Shape_stamps::copy(const Stamp& stamp, QPoint anchor) const
{
    // An opaque pixel of the stamp is the picture's pixel as it is stored.
    for (const Run& run : stamp.runs) {
        const int y = anchor.y() + run.dy;
        if (y < 0 || y >= target_height)
            continue;
        // Clips the run to the picture and skips the same number of source pixels. A run of 5
        // starting at x -2 gives from 0 and to 3, so three pixels are copied, beginning with the
        // run's third.
        const int left = anchor.x() + run.dx;
        const int from = std::max(left, 0);
        const int to = std::min(left + run.length, target_width);
        if (from >= to)
            continue;
        std::memcpy(target + y * stride + from, stamp.pixels.data() + run.first + (from - left),
                    static_cast<std::size_t>(to - from) * sizeof(std::uint32_t));
    }
}

bool Shape_stamps::polygon(std::span<const Point> points, const Pen_style& pen, const Brush_style& brush)
{
    // The key has 24 places, 5 for the head and 2 for each corner, so nine corners fit (23) and
    // ten do not (25). Key::push does no check of its own, so this one must come first.
    if (points.empty() || polygon_key_head + 2 * points.size() > Key{}.values.size())
        return false;
    // Anchored at the first point; the key holds the others relative to it.
    const QPoint anchor(points[0].x, points[0].y);
    // Both start at zero because the anchor is itself a corner, with offset (0, 0).
    QPoint low(0, 0);
    QPoint high(0, 0);
    for (const Point& p : points) {
        // Subtracted in 64 bits so that corners far apart cannot overflow; the range test then
        // makes the casts to int lossless.
        const std::int64_t dx = std::int64_t{p.x} - anchor.x();
        const std::int64_t dy = std::int64_t{p.y} - anchor.y();
        if (dx < -largest_stamp || dx > largest_stamp || dy < -largest_stamp || dy > largest_stamp)
            return false;
        low = QPoint(std::min(low.x(), static_cast<int>(dx)), std::min(low.y(), static_cast<int>(dy)));
        high = QPoint(std::max(high.x(), static_cast<int>(dx)), std::max(high.y(), static_cast<int>(dy)));
    }
    begin_key(polygon_kind, pen, brush);
    key.push(static_cast<std::int32_t>(points.size()));
    for (const Point& p : points) {
        key.push(p.x - anchor.x());
        key.push(p.y - anchor.y());
    }
    const Stamp* stamp = find_or_make(low - margin(pen), high + margin(pen), pen, brush, [&](QPainter& on, QPoint origin) {
        QPolygon shape;
        for (const Point& p : points)
            shape.append(QPoint(p.x, p.y) - anchor + origin);
        on.drawPolygon(shape, Qt::OddEvenFill);
    });
    if (stamp == nullptr)
        return false;
    copy(*stamp, anchor);
    return true;
}

bool Shape_stamps::ellipse(QPoint top_left, int width, int height, const Pen_style& pen, const Brush_style& brush)
{
    begin_key(ellipse_kind, pen, brush);
    key.push(width);
    key.push(height);
    const Stamp* stamp =
        find_or_make(-margin(pen), QPoint(width, height) + margin(pen), pen, brush,
                     [&](QPainter& on, QPoint origin) { on.drawEllipse(QRect(origin, QSize(width, height))); });
    if (stamp == nullptr)
        return false;
    copy(*stamp, top_left);
    return true;
}

bool Shape_stamps::line(QPoint from, QPoint to, const Pen_style& pen)
{
    // The span keeps its sign, so a line drawn the other way has a key and a stamp of its own.
    begin_key(line_kind, pen, Brush_style::none());
    const QPoint span = to - from;
    key.push(span.x());
    key.push(span.y());
    // The anchor is the start of the line, which may be any corner of the box. A span of (-10, 6)
    // gives low (-10, 0) and high (0, 6); a pen of width 3 adds 4 on each side, making an image of
    // 19 by 15.
    const QPoint low(std::min(0, span.x()), std::min(0, span.y()));
    const QPoint high(std::max(0, span.x()), std::max(0, span.y()));
    const Stamp* stamp = find_or_make(low - margin(pen), high + margin(pen), pen, Brush_style::none(),
                                      [&](QPainter& on, QPoint origin) { on.drawLine(origin, origin + span); });
    if (stamp == nullptr)
        return false;
    copy(*stamp, from);
    return true;
}

}  // namespace hexmarch
