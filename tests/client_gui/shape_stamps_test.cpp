// A shape copied from a stamp must give exactly the pixels that drawing it
// there gives: at any place (the stamp is made at the first and copied to
// the others), hanging off the picture's edge, with wide pens and square
// caps in every direction, and for shapes too large to keep.
#include "client/qt/qt_surface.h"
#include "client/qt/shape_stamps.h"
#include "client/renderer.h"
#include "tests/client_gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <array>
#include <functional>
#include <string>

namespace hexmarch {
namespace {

using Shape = std::function<void(Drawing_surface&, Point at)>;

struct Shape_case {
    const char* name;
    Shape draw;
};

void hexagon(Drawing_surface& surface, Point at)
{
    std::array<Point, hexagon_outline.size()> outline;
    for (std::size_t i = 0; i < outline.size(); ++i)
        outline[i] = {at.x + hexagon_outline[i].x, at.y + hexagon_outline[i].y};
    surface.polygon(outline);
}

void lines(Drawing_surface& surface, Point at, int width)
{
    const Pen pen(surface, {200, 10, 10}, width);
    const Point ends[] = {{9, 0}, {9, 5}, {0, 9}, {-4, 9}, {-9, 0}, {-9, -5}, {0, -9}, {5, -9}, {0, 0}};
    for (const Point& end : ends) {
        surface.move_to(at);
        surface.line_to({at.x + end.x, at.y + end.y});
    }
}

const Shape_case shape_cases[] = {
    {"hexagon", [](Drawing_surface& s, Point at) { const Brush b(s, {0, 90, 0}); hexagon(s, at); }},
    {"hollow hexagon",
     [](Drawing_surface& s, Point at) {
         s.select_brush(Brush_style::none());
         hexagon(s, at);
     }},
    {"discs", [](Drawing_surface& s, Point at) {
         const Pen p(s, {0, 0, 255}, 1);
         const Brush b(s, {0, 0, 255});
         for (const int d : {1, 2, 3, 7, 8, 21})
             draw_circle(s, at.x + 12, at.y + 12, d);
     }},
    {"rings", [](Drawing_surface& s, Point at) {
         const Pen p(s, {0, 0, 0}, 2);
         s.select_brush(Brush_style::none());
         for (const int d : {0, 1, 4, 13, 30})
             draw_circle(s, at.x + 12, at.y + 12, d);
     }},
    {"thin lines", [](Drawing_surface& s, Point at) { lines(s, at, 1); }},
    {"wide lines", [](Drawing_surface& s, Point at) { lines(s, at, 3); }},
    {"too large to keep", [](Drawing_surface& s, Point at) {
         const Brush b(s, {9, 9, 9});
         const Point big[] = {at, {at.x + 90, at.y + 5}, {at.x + 40, at.y + 80}};
         s.polygon(big);
         const Pen p(s, {70, 0, 70}, 2);
         draw_circle(s, at.x, at.y, 75);
         s.move_to(at);
         s.line_to({at.x + 100, at.y - 3});
     }},
};

// Places that differ in both parities, and ones off each edge.
const Point places[] = {{40, 40}, {73, 18}, {18, 91}, {-7, 50}, {50, -9}, {150, 60}, {60, 151}};

QImage drawn(const Shape& shape, Shape_stamps* stamps)
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (stamps != nullptr)
        stamps->copy_into(image);
    QPainter painter(&image);
    for (const Point& at : places) {
        Qt_surface surface(painter, stamps);
        shape(surface, at);
    }
    painter.end();
    return image;
}

TEST(Shape_stamps, CopiesGiveTheSamePixelsAsDrawingEverywhere)
{
    testing::ensure_application();
    for (const Shape_case& c : shape_cases) {
        SCOPED_TRACE(c.name);
        Shape_stamps stamps;
        const QImage direct = drawn(c.draw, nullptr);
        const QImage stamped = drawn(c.draw, &stamps);
        int differing = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                differing += direct.pixel(x, y) != stamped.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // Drawn again, everything comes from the stamps already made.
        const std::size_t kept = stamps.size();
        EXPECT_TRUE(drawn(c.draw, &stamps) == direct);
        EXPECT_EQ(stamps.size(), kept);
    }
}

}  // namespace
}  // namespace hexmarch
