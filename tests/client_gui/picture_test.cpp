// The board picture, pixel for pixel: tests/data/board_pictures holds what
// the first round's renderer drew for two fixed boards (every terrain
// height, troops from none to more than full, every vector pattern, bases
// of every size, unexplored cells, the enemy vectors shown and hidden). A
// whole-board pass and a message's cells drawn together must both give
// exactly those pixels.
#include "client/qt/board_picture.h"
#include "game/board.h"
#include "tests/client_gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace hexmarch {
namespace {

void fill_for_picture(Board& board)
{
    const double troops[] = {0, 0.5, 1, 6.25, 12.5, 50, 99.9, 100, 150, -5, 33};
    for (Cell& cell : board.cells) {
        const int i = cell.index();
        cell.explored = i % 13 != 0;
        cell.height = (i * 37) % 201 - 100 + (i % 4) * 0.3;
        cell.owner = i % 8 - 2;
        cell.troops = troops[i % 11];
        for (int d = 0; d < 6; ++d)
            cell.vectors[d] = (((i * 7) >> d) & 1) != 0;
        cell.is_base = i % 9 == 0 ? 1 : 0;
        cell.base_size = i % 9 == 0 || i % 10 == 0 ? i % 120 : 0;
    }
}

struct Picture_case {
    const char* file;
    bool hide_enemy_vectors;
    std::int32_t own_side;
};

const Picture_case picture_cases[] = {
    {"vectors_shown.png", false, 2},
    {"enemy_vectors_hidden.png", true, 3},
};

std::string golden_path(const char* file)
{
    return std::string(HEXMARCH_SOURCE_DIR) + "/tests/data/board_pictures/" + file;
}

// How many pixels differ, and where the first is.
std::string differences(const QImage& drawn, const QImage& golden)
{
    if (drawn.size() != golden.size())
        return "sizes differ";
    int count = 0;
    std::string first;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != golden.pixel(x, y)) {
                if (count++ == 0)
                    first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
    return std::to_string(count) + " pixels differ" + first;
}

void expect_golden(const Board_picture& picture, const char* file)
{
    const QImage drawn = picture.snapshot().convertToFormat(QImage::Format_RGB32);
    QImage golden(QString::fromStdString(golden_path(file)));
    ASSERT_FALSE(golden.isNull());
    golden = golden.convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(drawn == golden) << differences(drawn, golden);
}

}  // namespace

TEST(Board_picture, WholeBoardMatchesTheFirstRoundsDrawing)
{
    testing::ensure_application();
    for (const Picture_case& c : picture_cases) {
        SCOPED_TRACE(c.file);
        auto board = std::make_unique<Board>();
        fill_for_picture(*board);
        board->hide_enemy_vectors = c.hide_enemy_vectors;
        board->own_side = c.own_side;
        Board_picture picture(*board);
        picture.draw_board();
        expect_golden(picture, c.file);
    }
}

TEST(Board_picture, EveryCellOfOneMessageDrawnTogetherMatchesTheFirstRoundsDrawing)
{
    testing::ensure_application();
    for (const Picture_case& c : picture_cases) {
        SCOPED_TRACE(c.file);
        auto board = std::make_unique<Board>();
        Board_picture picture(*board);
        picture.draw_board();  // the grey board, as before the first message
        fill_for_picture(*board);
        board->hide_enemy_vectors = c.hide_enemy_vectors;
        board->own_side = c.own_side;
        std::vector<const Cell*> every_cell;
        for (const Cell& cell : board->cells)
            every_cell.push_back(&cell);
        int shown = 0;
        picture.on_painted = [&](QRect) { ++shown; };
        picture.draw_cells(every_cell);
        EXPECT_EQ(shown, 1);
        expect_golden(picture, c.file);
    }
}

}  // namespace hexmarch
