/*
 * Checks draw_cell by letting it paint one cell onto a recording surface and comparing the
 * recorded shapes with points, pens and brushes written out by hand. A test starts from a plain
 * explored cell, changes the fields it is about and builds a Drawn, which does the drawing in its
 * constructor and keeps the shapes in paint order. That order matters as much as the content:
 * terrain comes first, a vector line is followed by its tick, and the base ring comes last. The
 * final test skips Drawn, because it must select its own pen and brush before drawing.
 */
#include "tests/support/recording_surface.h"
#include "client/renderer.h"
#include "game/cell.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace hexmarch {
namespace {

using Kind = Recorded_call::Kind;

// Written out here instead of read from the renderer, so a changed colour for owner 0 or 3 fails
// the tests below.
constexpr Colour side_0{255, 50, 50};
constexpr Colour side_3{255, 255, 0};

// Cell (3, 2) of the board: an odd column, so its box starts 12 lower.
Cell cell_at_3_2()
{
    Cell cell;
    cell.column = 3;
    cell.row = 2;
    // The box's top left corner is (54, 60): 3 * 18 = 54 and 2 * 24 + 12 = 60. Troops, vectors,
    // height and base stay at the Cell defaults, which the tests take to mean none of them and
    // height 0.
    cell.x = 3 * 18;
    cell.y = 2 * 24 + 12;
    cell.explored = true;
    cell.owner = 0;
    return cell;
}

struct Drawn {
    Recording_surface surface;
    std::vector<Recorded_call> shapes;  // polygons, ellipses and lines, in order
    Point c;

    explicit Drawn(const Cell& cell, bool hide_enemy_vectors = false, std::int32_t own_side = 0)
    {
        draw_cell(surface, cell, hide_enemy_vectors, own_side);
        // Whatever else the surface records is dropped here, so a size or an index in shapes
        // counts painted shapes alone.
        for (const Recorded_call& call : surface.calls)
            if (call.kind == Kind::polygon || call.kind == Kind::ellipse || call.kind == Kind::line)
                shapes.push_back(call);
        c = cell.centre();
    }

    std::vector<Recorded_call> of(Kind kind) const
    {
        std::vector<Recorded_call> found;
        for (const Recorded_call& call : shapes)
            if (call.kind == kind)
                found.push_back(call);
        return found;
    }

    // Lines drawn with the pen of this width.
    std::vector<Recorded_call> lines(int width) const
    {
        // Only lines are searched, since the troop disc is an ellipse with a pen of width 1 too.
        // Width 3 finds the vectors and width 1 their ticks.
        std::vector<Recorded_call> found;
        for (const Recorded_call& call : of(Kind::line))
            if (call.pen.width == width)
                found.push_back(call);
        return found;
    }
};

std::vector<Point> outline_of(const Cell& cell)
{
    std::vector<Point> points;
    for (const Point& p : hexagon_outline)
        points.push_back({cell.x + p.x, cell.y + p.y});
    return points;
}

TEST(Renderer, TerrainColourFillsTheHexagonWithTheFreshBlackPen)
{
    struct Case {
        double height;
        Colour colour;
    };
    // The expected colours fit a loss of 1.58 per unit of height from 225, on green from 0 upwards
    // and on blue below 0: 225 - 79 = 146 at 50, 225 - 158 = 67 at 100. At -1 this gives 223.42,
    // kept as 223.
    const Case cases[] = {
        {0, {0, 225, 0}},    {50, {56, 146, 0}},  {100, {112, 67, 0}},
        {-1, {0, 0, 223}},   {-50, {0, 0, 146}},  {-100, {0, 0, 67}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Cell cell = cell_at_3_2();
        cell.height = c.height;
        const Drawn drawn(cell);
        ASSERT_FALSE(drawn.shapes.empty());
        const Recorded_call& hexagon = drawn.shapes.front();
        EXPECT_EQ(hexagon.kind, Kind::polygon);
        EXPECT_EQ(hexagon.points, outline_of(cell));
        EXPECT_EQ(hexagon.brush, Brush_style::solid(c.colour));
        EXPECT_EQ(hexagon.pen, default_pen);
    }
}

TEST(Renderer, UnexploredCellIsOnlyAGreyHexagon)
{
    Cell cell = cell_at_3_2();
    cell.explored = false;
    // On an explored cell these fields would bring a blue hexagon, a disc, lines and a ring. The
    // cell also belongs to the viewer's side, so owning it does not reveal it.
    cell.height = -50;
    cell.troops = 100;
    cell.vectors.fill(true);
    cell.is_base = 1;
    cell.base_size = 100;
    const Drawn drawn(cell);
    ASSERT_EQ(drawn.shapes.size(), 1u);
    EXPECT_EQ(drawn.shapes[0].kind, Kind::polygon);
    EXPECT_EQ(drawn.shapes[0].points, outline_of(cell));
    EXPECT_EQ(drawn.shapes[0].brush, Brush_style::solid({128, 128, 128}));
    EXPECT_EQ(drawn.shapes[0].pen, default_pen);
}

// Owner -1 has no colour; an owner outside 0..5 must not reach the table.
TEST(Renderer, ExploredCellWithoutValidOwnerShowsOnlyItsTerrain)
{
    for (const std::int32_t owner : {-1, 6, 1000}) {
        SCOPED_TRACE(owner);
        Cell cell = cell_at_3_2();
        cell.owner = owner;
        // With a valid owner these would add a disc and six vector lines, so a size of 1 proves
        // that both depend on the owner.
        cell.troops = 40;
        cell.vectors.fill(true);
        const Drawn drawn(cell, false, 0);
        ASSERT_EQ(drawn.shapes.size(), 1u);
        EXPECT_EQ(drawn.shapes[0].kind, Kind::polygon);
        EXPECT_EQ(drawn.shapes[0].brush, Brush_style::solid({0, 225, 0}));
    }
}

TEST(Renderer, TroopDiscSizeAndVectorLength)
{
    struct Case {
        double troops;
        int disc;            // diameter, 0 for none
        Point box_top_left;  // relative to the centre
        Point vector_end;    // direction 0, relative to the centre
        bool tick;
    };
    // The disc sizes fit 2 * r + 1, where r is the whole part of troops * 8 / 100 and the box
    // starts at -r: 50 gives r = 4 and 9 across, 12.5 gives 1 and 3, and 10 gives 0.8, so r = 0
    // and 1 across. The tick is expected from r = 1 on, the full vector length already at 0.5
    // troops.
    const Case cases[] = {
        {100, 17, {-8, -8}, {9, 6}, true},
        {50, 9, {-4, -4}, {9, 6}, true},
        {12.5, 3, {-1, -1}, {9, 6}, true},
        {10, 1, {0, 0}, {9, 6}, false},
        {0.5, 1, {0, 0}, {9, 6}, false},
        {0, 0, {}, {4, 3}, false},
        {-3, 0, {}, {4, 3}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.troops);
        Cell cell = cell_at_3_2();
        cell.troops = k.troops;
        cell.vectors[0] = true;
        const Drawn drawn(cell);
        const Point c = drawn.c;

        const auto discs = drawn.of(Kind::ellipse);
        if (k.disc == 0) {
            EXPECT_TRUE(discs.empty());
        } else {
            ASSERT_EQ(discs.size(), 1u);
            const Point top_left{c.x + k.box_top_left.x, c.y + k.box_top_left.y};
            const Point bottom_right{top_left.x + k.disc, top_left.y + k.disc};
            EXPECT_EQ(discs[0].points, (std::vector<Point>{top_left, bottom_right}));
            EXPECT_EQ(discs[0].pen, (Pen_style{side_0, 1}));
            EXPECT_EQ(discs[0].brush, Brush_style::solid(side_0));
        }

        const auto vectors = drawn.lines(3);
        ASSERT_EQ(vectors.size(), 1u);
        EXPECT_EQ(vectors[0].points, (std::vector<Point>{c, {c.x + k.vector_end.x, c.y + k.vector_end.y}}));
        EXPECT_EQ(vectors[0].pen.colour, side_0);
        EXPECT_EQ(drawn.lines(1).size(), k.tick ? 1u : 0u);
    }
}

TEST(Renderer, AllSixVectorsWithTroopsHaveFullLinesAndBlackTicks)
{
    Cell cell = cell_at_3_2();
    cell.owner = 3;
    cell.troops = 100;
    cell.vectors.fill(true);
    const Drawn drawn(cell, false, 3);
    const Point c = drawn.c;

    // Direction 0 points down and to the right, and the index runs clockwise from there, as y
    // grows downward: 1 is straight down, 4 straight up.
    const Point ends[] = {{9, 6}, {0, 12}, {-9, 6}, {-9, -6}, {0, -12}, {9, -6}};
    // Not the 4s and 8s of true sines and cosines: the degree factor is a
    // little under pi / 180 and the results are truncated.
    const Point ticks[] = {{6, 3}, {0, 7}, {-6, 4}, {-6, -3}, {0, -7}, {6, -4}};
    // Each vector line is followed by its tick.
    const auto lines = drawn.of(Kind::line);
    ASSERT_EQ(lines.size(), 12u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Recorded_call& vector = lines[2 * i];
        const Recorded_call& tick = lines[2 * i + 1];
        EXPECT_EQ(vector.pen, (Pen_style{side_3, 3}));
        EXPECT_EQ(vector.points, (std::vector<Point>{c, {c.x + ends[i].x, c.y + ends[i].y}}));
        EXPECT_EQ(tick.pen, (Pen_style{{0, 0, 0}, 1}));
        EXPECT_EQ(tick.points, (std::vector<Point>{c, {c.x + ticks[i].x, c.y + ticks[i].y}}));
    }
}

TEST(Renderer, VectorsWithoutTroopsAreHalfLengthWithoutTicks)
{
    Cell cell = cell_at_3_2();
    cell.vectors.fill(true);
    const Drawn drawn(cell);
    const Point c = drawn.c;
    // Half of 9 is 4.5, and the fraction is cut towards zero on both sides: 4 to the right and -4
    // to the left, not -5.
    const Point ends[] = {{4, 3}, {0, 6}, {-4, 3}, {-4, -3}, {0, -6}, {4, -3}};
    const auto lines = drawn.of(Kind::line);
    ASSERT_EQ(lines.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].pen, (Pen_style{side_0, 3}));
        EXPECT_EQ(lines[i].points, (std::vector<Point>{c, {c.x + ends[i].x, c.y + ends[i].y}}));
    }
}

TEST(Renderer, OnlySetVectorsAreDrawnAtTheirOwnAngle)
{
    Cell cell = cell_at_3_2();
    cell.troops = 100;
    cell.vectors[4] = true;  // the angle still steps past the unset ones
    const Drawn drawn(cell);
    const Point c = drawn.c;
    const auto lines = drawn.of(Kind::line);
    ASSERT_EQ(lines.size(), 2u);
    // Entry 4 of the tables for six vectors: (0, -12) for the line and (0, -7) for its tick. Had
    // the angle advanced only on set vectors, this one would end at (9, 6).
    EXPECT_EQ(lines[0].points[1], (Point{c.x, c.y - 12}));
    EXPECT_EQ(lines[1].points[1], (Point{c.x, c.y - 7}));

    for (const double troops : {0.0, 100.0}) {
        Cell bare = cell_at_3_2();
        bare.troops = troops;
        bare.is_base = 1;
        bare.base_size = 100;
        EXPECT_TRUE(Drawn(bare).of(Kind::line).empty()) << troops;
    }
}

TEST(Renderer, HideEnemyVectorsHidesOnlyEnemyCellsWithoutTroops)
{
    struct Case {
        std::int32_t owner;
        std::int32_t own_side;
        bool hide;
        double troops;
        bool drawn;
    };
    const Case cases[] = {
        {1, 2, true, 0, false},   // enemy, empty: hidden
        {1, 2, true, 30, true},   // enemy with troops: shown
        {2, 2, true, 0, true},    // own, empty: always shown
        {2, 2, true, 30, true},
        {1, 2, false, 0, true},   // switch off: everything shown
        {1, 2, false, 30, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "owner " << k.owner << " own " << k.own_side << " hide " << k.hide
                                        << " troops " << k.troops);
        Cell cell = cell_at_3_2();
        cell.owner = k.owner;
        cell.troops = k.troops;
        cell.vectors[1] = true;
        cell.vectors[5] = true;
        const Drawn drawn(cell, k.hide, k.own_side);
        EXPECT_EQ(drawn.lines(3).size(), k.drawn ? 2u : 0u);
    }
}

TEST(Renderer, BaseIsABlackRingDrawnLast)
{
    struct Case {
        double base_size;
        int ring;
    };
    // The ring fits the whole part of base_size * 21 / 100: 90 gives 18.9, so 18 and not 19.
    for (const Case& k : {Case{100, 21}, Case{90, 18}}) {
        SCOPED_TRACE(k.base_size);
        Cell cell = cell_at_3_2();
        cell.troops = 100;
        cell.vectors[0] = true;
        cell.is_base = 1;
        cell.base_size = k.base_size;
        const Drawn drawn(cell);
        const Point c = drawn.c;
        ASSERT_EQ(drawn.of(Kind::ellipse).size(), 2u);
        // Disc and ring are both ellipses; being last in paint order tells the ring apart and
        // keeps it on top of the vectors.
        const Recorded_call& ring = drawn.shapes.back();
        ASSERT_EQ(ring.kind, Kind::ellipse);
        // Integer division puts the extra unit of an odd size on the right and bottom: 21 gives h
        // = 10 and a box from -10 to 11, 18 gives -9 to 9.
        const int h = k.ring / 2;
        EXPECT_EQ(ring.points,
                  (std::vector<Point>{{c.x - h, c.y - h}, {c.x - h + k.ring, c.y - h + k.ring}}));
        EXPECT_EQ(ring.pen, (Pen_style{{0, 0, 0}, 2}));
        EXPECT_TRUE(ring.brush.hollow);
    }

    Cell no_base = cell_at_3_2();
    no_base.base_size = 100;  // is_base decides, not the size
    EXPECT_TRUE(Drawn(no_base).of(Kind::ellipse).empty());
}

// Pen and Brush put back what they replaced, so the caller's surface ends
// as it began, whatever the cell drew.
TEST(Renderer, LeavesTheSurfaceWithItsOwnPenAndBrush)
{
    // The three cells take different ways through draw_cell: everything drawn, terrain without an
    // owner, and the grey hexagon alone.
    std::vector<Cell> cells;
    Cell full = cell_at_3_2();
    full.troops = 100;
    full.vectors.fill(true);
    full.is_base = 1;
    full.base_size = 100;
    cells.push_back(full);
    Cell nobody = full;
    nobody.owner = -1;
    cells.push_back(nobody);
    Cell unexplored = full;
    unexplored.explored = false;
    cells.push_back(unexplored);

    for (const Cell& cell : cells) {
        Recording_surface surface;
        // Neither value is one the tests above expect from draw_cell, so a pen or brush left
        // behind cannot pass for the caller's.
        const Pen_style pen{{1, 2, 3}, 4};
        const Brush_style brush = Brush_style::solid({5, 6, 7});
        surface.select_pen(pen);
        surface.select_brush(brush);
        draw_cell(surface, cell, false, 0);
        EXPECT_EQ(surface.current_pen(), pen);
        EXPECT_EQ(surface.current_brush(), brush);
    }
}

}  // namespace
}  // namespace hexmarch
