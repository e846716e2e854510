#include "client/qt/shape_stamps.h"

#include "client/qt/qt_styles.h"

#include <QPainter>
#include <QPolygon>
#include <QRect>

#include <algorithm>

namespace hexmarch {
namespace {

// A stamp at most this many pixels each way; a cell is 24.
constexpr int largest_stamp = 64;
constexpr std::size_t most_stamps = 2048;
// Kind, pen colour and width, brush, corner count before the corners.
constexpr std::size_t polygon_key_head = 5;

enum Kind : std::int32_t { polygon_kind, ellipse_kind, line_kind };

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

void Shape_stamps::begin_key(std::int32_t kind, const Pen_style& pen, const Brush_style& brush)
{
    key = Key{};
    key.push(kind);
    key.push(packed(pen.colour));
    key.push(pen.width);
    key.push(brush.hollow ? -1 : packed(brush.colour));
}

template <class Draw>
const Shape_stamps::Stamp* Shape_stamps::find_or_make(QPoint reach_low, QPoint reach_high, const Pen_style& pen,
                                                      const Brush_style& brush, const Draw& draw)
{
    if (const auto found = stamps.find(key); found != stamps.end())
        return &found->second;
    const QSize size(reach_high.x() - reach_low.x() + 1, reach_high.y() - reach_low.y() + 1);
    if (size.width() > largest_stamp || size.height() > largest_stamp || stamps.size() >= most_stamps)
        return nullptr;

    Stamp stamp{QImage(size, QImage::Format_ARGB32_Premultiplied), reach_low};
    stamp.image.fill(Qt::transparent);
    {
        QPainter painter(&stamp.image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(to_qt(pen));
        painter.setBrush(to_qt(brush));
        draw(painter, -reach_low);
    }
    return &stamps.emplace(key, std::move(stamp)).first->second;
}

bool Shape_stamps::polygon(QPainter& painter, std::span<const Point> points, const Pen_style& pen,
                           const Brush_style& brush)
{
    if (points.empty() || polygon_key_head + 2 * points.size() > Key{}.values.size())
        return false;
    // Anchored at the first point; the key holds the others relative to it.
    const QPoint anchor(points[0].x, points[0].y);
    QPoint low(0, 0);
    QPoint high(0, 0);
    for (const Point& p : points) {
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
    painter.drawImage(anchor + stamp->offset, stamp->image);
    return true;
}

bool Shape_stamps::ellipse(QPainter& painter, QPoint top_left, int width, int height, const Pen_style& pen,
                           const Brush_style& brush)
{
    begin_key(ellipse_kind, pen, brush);
    key.push(width);
    key.push(height);
    const Stamp* stamp =
        find_or_make(-margin(pen), QPoint(width, height) + margin(pen), pen, brush,
                     [&](QPainter& on, QPoint origin) { on.drawEllipse(QRect(origin, QSize(width, height))); });
    if (stamp == nullptr)
        return false;
    painter.drawImage(top_left + stamp->offset, stamp->image);
    return true;
}

bool Shape_stamps::line(QPainter& painter, QPoint from, QPoint to, const Pen_style& pen)
{
    begin_key(line_kind, pen, Brush_style::none());
    const QPoint span = to - from;
    key.push(span.x());
    key.push(span.y());
    const QPoint low(std::min(0, span.x()), std::min(0, span.y()));
    const QPoint high(std::max(0, span.x()), std::max(0, span.y()));
    const Stamp* stamp = find_or_make(low - margin(pen), high + margin(pen), pen, Brush_style::none(),
                                      [&](QPainter& on, QPoint origin) { on.drawLine(origin, origin + span); });
    if (stamp == nullptr)
        return false;
    painter.drawImage(from + stamp->offset, stamp->image);
    return true;
}

}  // namespace hexmarch
