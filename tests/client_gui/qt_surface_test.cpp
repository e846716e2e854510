#include "client/qt/board_picture.h"
#include "client/qt/qt_surface.h"
#include "client/renderer.h"
#include "common/fp_traps.h"
#include "game/board.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace hexmarch {
namespace {

QRgb rgb(Colour colour)
{
    return qRgb(colour.red, colour.green, colour.blue);
}

QRgb pixel(const QImage& image, Point p)
{
    return image.pixel(p.x, p.y);
}

// The box of an ellipse covers right - left pixels across, as the renderer's
// disc and ring sizes assume; a 1-pixel disc must not vanish.
TEST(Qt_surface, EllipseCoversItsBoxAndNoMore)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Qt_surface surface(painter);
        const Pen pen(surface, {255, 0, 0}, 1);
        const Brush brush(surface, {255, 0, 0});
        draw_circle(surface, 18, 18, 17);  // box 10..27
        draw_circle(surface, 35, 35, 1);   // box 35..36
    }
    const QRgb red = qRgb(255, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    for (int i = 10; i <= 26; ++i) {
        EXPECT_EQ(pixel(image, {i, 18}), red) << i;
        EXPECT_EQ(pixel(image, {18, i}), red) << i;
    }
    for (const Point outside : {Point{9, 18}, Point{27, 18}, Point{18, 9}, Point{18, 27}})
        EXPECT_EQ(pixel(image, outside), white) << outside.x << "," << outside.y;
    EXPECT_EQ(pixel(image, {35, 35}), red);
    EXPECT_EQ(pixel(image, {36, 35}), white);
    EXPECT_EQ(pixel(image, {35, 36}), white);
}

TEST(Qt_surface, HollowBrushLeavesTheInsideAlone)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Qt_surface surface(painter);
        const Pen pen(surface, {0, 0, 0}, 2);
        surface.select_brush(Brush_style::none());
        draw_circle(surface, 20, 20, 21);
    }
    EXPECT_EQ(pixel(image, {20, 20}), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(image, {10, 20}), qRgb(0, 0, 0));
    EXPECT_EQ(pixel(image, {20, 10}), qRgb(0, 0, 0));
}

Cell& explore(Board& board, int column, int row, double height)
{
    Cell& cell = board.cell(column, row);
    cell.explored = true;
    cell.height = height;
    return cell;
}

TEST(Board_picture, DrawnBoardShowsTerrainGreyAndSides)
{
    Board board;  // every cell unexplored
    explore(board, 0, 0, 0);
    explore(board, 1, 0, 50);
    explore(board, 2, 0, -50);
    explore(board, 5, 3, 100).owner = 4;  // held, but no troops: terrain at the centre
    Cell& held = explore(board, 7, 4, 20);
    held.owner = 2;
    held.troops = 60;
    Cell& enemy = explore(board, 8, 4, -100);  // troops on water cannot happen, colours can
    enemy.owner = 5;
    enemy.troops = 100;
    enemy.is_base = 1;
    enemy.base_size = 100;

    Board_picture picture(board);
    std::vector<QRect> painted;
    picture.on_painted = [&](QRect r) { painted.push_back(r); };
    picture.draw_board();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], QRect(0, 0, 997, 685));
    const QImage image = picture.snapshot();
    EXPECT_EQ(image.size(), QSize(997, 685));

    struct Case {
        int column;
        int row;
        Colour colour;
    };
    const Case cases[] = {
        {0, 0, {0, 225, 0}},       {1, 0, {56, 146, 0}},   {2, 0, {0, 0, 146}},
        {5, 3, {112, 67, 0}},      {7, 4, side_colours[2]}, {8, 4, side_colours[5]},
        {3, 0, {128, 128, 128}},   {54, 27, {128, 128, 128}}, {20, 13, {128, 128, 128}},
    };
    for (const Case& k : cases) {
        const Point c = board.cell(k.column, k.row).centre();
        EXPECT_EQ(pixel(image, c), rgb(k.colour)) << k.column << "," << k.row;
    }
    // The hexagon's black outline on a shared side, between two grey cells.
    EXPECT_EQ(pixel(image, {408, 240}), qRgb(0, 0, 0));

    // A single cell reports its own box, grown for the vector tips.
    held.vectors[0] = true;
    painted.clear();
    const Cell* held_only[] = {&held};
    picture.draw_cells(held_only);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_TRUE(painted[0].contains(QRect(held.x, held.y, 24, 24)));
    EXPECT_TRUE(painted[0].contains(held.centre().x + 10, held.centre().y + 7));
    // The vector line past the disc's edge, toward the lower right.
    const Point c = held.centre();
    EXPECT_EQ(pixel(picture.snapshot(), {c.x + 6, c.y + 4}), rgb(side_colours[2]));
}

// Two states: land without troops (its terrain at the centre), and a held
// cell full of troops (the side colour over water). The store lingers half
// done, water without troops, so a draw that does not wait for it shows a
// colour of neither state.
void store(Cell& cell, bool held)
{
    cell.height = held ? -100 : 100;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cell.troops = held ? 100 : 0;
    cell.owner = held ? 0 : -1;
}

// The window thread redraws the whole board while the link thread stores
// records and draws those cells; a third reader copies the picture as the
// widget would. Every copy must show each cell in one of its two states.
TEST(Board_picture, CellsDrawnFromTwoThreadsNeverTear)
{
    Board board;
    std::vector<Cell*> busy;
    // Near the top, where the window's pass comes soon after it begins.
    for (int column = 4; column < columns; column += 5) {
        Cell& cell = board.cell(column, 1);
        cell.explored = true;
        store(cell, false);
        busy.push_back(&cell);
    }
    Board_picture picture(board);
    std::atomic<int> notices{0};
    picture.on_painted = [&](QRect) { ++notices; };

    std::atomic<bool> stop{false};
    std::atomic<int> full_draws{0};
    std::thread window([&] {
        // Paints come now and then, not back to back, and at uneven times so
        // that they do not fall into step with the link's stores.
        const int gaps_us[] = {300, 1700, 700, 2900, 1100};
        for (int i = 0; !stop; ++i) {
            picture.draw_board();
            ++full_draws;
            std::this_thread::sleep_for(std::chrono::microseconds(gaps_us[i % 5]));
        }
    });
    std::atomic<int> records{0};
    std::thread link([&] {
        bool held = true;
        while (!stop) {
            for (Cell* cell : busy) {
                {
                    const std::lock_guard guard(board.cells_lock);
                    store(*cell, held);
                }
                // Leaves a torn draw by the window thread on view for a while.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const Cell* one[] = {cell};
                picture.draw_cells(one);
                ++records;
            }
            held = !held;
        }
    });

    const QRgb land = qRgb(112, 67, 0);
    const QRgb side = rgb(side_colours[0]);
    const QRgb unpainted = picture.snapshot().pixel(0, 0);
    int torn = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int copies = 0;
    while (std::chrono::steady_clock::now() < until || full_draws < 3) {
        const QImage copy = picture.snapshot();
        ++copies;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (const Cell* cell : busy) {
            const QRgb at = pixel(copy, cell->centre());
            if (at != land && at != side && at != unpainted)
                ++torn;
        }
    }
    stop = true;
    window.join();
    link.join();

    EXPECT_EQ(torn, 0);
    EXPECT_GT(copies, 10);
    EXPECT_GE(full_draws.load(), 3);
    EXPECT_GT(records.load(), static_cast<int>(busy.size()));
    // The link's cells report; the window's full draws report once each.
    EXPECT_EQ(notices.load(), records.load() + full_draws.load());
    // Afterwards every cell shows the state it was last stored in.
    const QImage last = picture.snapshot();
    for (const Cell* cell : busy)
        EXPECT_EQ(pixel(last, cell->centre()), cell->owner == 0 ? side : land);
}

// The traps are on in every thread of the client; nothing the picture does
// may raise one, not even for the smallest discs or thin rings.
TEST(Board_picture, FullBoardPaintsWithFloatingPointTrapsOn)
{
    Board board;
    int k = 0;
    for (Cell& cell : board.cells) {
        cell.explored = k % 7 != 0;
        cell.height = (k * 37) % 201 - 100;
        cell.owner = k % 6;
        cell.troops = (k * 13) % 101;  // 0 (no disc) up to 100, with 1-pixel discs
        for (int d = 0; d < 6; ++d)
            cell.vectors[d] = (k >> d) % 3 == 0;
        cell.is_base = k % 5 == 0;
        cell.base_size = (k * 11) % 101;
        ++k;
    }
    Board_picture picture(board);
    std::optional<int> trap;
    enable_fp_traps();
    std::vector<const Cell*> update;
    for (int i = 0; i < 300; ++i)
        update.push_back(&board.cells[i * 5]);
    try {
        picture.draw_board();
        board.hide_enemy_vectors = true;
        board.own_side = 1;
        picture.draw_cells(update);
    } catch (const Fp_trap& fault) {
        trap = fault.code;
    }
    disable_fp_traps();
    EXPECT_FALSE(trap.has_value()) << "trap code " << trap.value_or(0);
    // The board really was painted: a held cell with troops shows its side.
    const Cell& sample = board.cells[8];
    ASSERT_TRUE(sample.explored && sample.troops > 0);
    EXPECT_EQ(pixel(picture.snapshot(), sample.centre()), rgb(side_colours[sample.owner]));
}

}  // namespace
}  // namespace hexmarch
