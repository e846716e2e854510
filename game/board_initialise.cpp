#include "game/board.h"

#include "common/exception.h"

#include <algorithm>

namespace hexmarch {
namespace {

constexpr int base_position_attempts = 5000;
// Draws before random_free_cell gives up on a window that still has a free
// cell: a fair source practically never needs them all, a forced one may.
constexpr int free_cell_draws = 1000;
constexpr int group_reach = 2;
constexpr int feature_reach = 250;
constexpr double slope = 0.004;
// Bases of different sides keep this far apart (by Point::distance between
// centres) wherever the board allows.
constexpr std::int32_t side_spacing = 200;

struct Window {
    int first_column, last_column, first_row, last_row;
};

Window search_window(int column, int row)
{
    if (column < 0)
        return {1, columns - 1, 1, rows - 1};
    return {std::max(column - group_reach, 0), std::min(column + group_reach, columns - 1),
            std::max(row - group_reach, 0), std::min(row + group_reach, rows - 1)};
}

bool far_from_other_sides(const std::vector<Placed_base>& placed, int side, Point at)
{
    for (const Placed_base& b : placed)
        if (b.side != side && at.distance(b.x, b.y) < side_spacing)
            return false;
    return true;
}

bool has_free_cell(const Board& board, const Window& w)
{
    for (int r = w.first_row; r <= w.last_row; ++r)
        for (int c = w.first_column; c <= w.last_column; ++c)
            if (board.cell(c, r).is_base != 1)
                return true;
    return false;
}

}  // namespace

void Board::initialise(bool explore_on, bool hide_enemy_vectors_on, bool attrition_on, bool disrupt_on)
{
    explore = explore_on;
    hide_enemy_vectors = hide_enemy_vectors_on;
    attrition = attrition_on;
    disrupt = disrupt_on;
    for (Cell& c : cells)
        c.reset(explore);
    placed_bases.clear();
    generate_terrain();
}

void Board::generate_terrain()
{
    Random_source& source = random();
    const int count = random_int(source, 15, 30);
    for (int f = 0; f < count; ++f) {
        const std::int32_t centre_x = random_int(source, 0, picture_width);
        const std::int32_t centre_y = random_int(source, 0, picture_height);
        const std::int32_t amplitude = random_int(source, 25, 100);
        const bool lake = random_real(source, 0, 100) > 80;
        for (Cell& c : cells) {
            const std::int32_t d = c.centre().distance(centre_x, centre_y);
            if (d >= feature_reach)
                continue;
            const double delta = amplitude - d * (amplitude * slope);
            if (lake)
                c.height = std::max(c.height - delta, lowest_height);
            else
                c.height = std::min(c.height + delta, highest_height);
        }
    }
}

void Board::place_bases(int side, int number_of_bases, bool group_bases)
{
    int anchor_column = -1;
    int anchor_row = -1;
    for (int i = 0; i < number_of_bases; ++i) {
        const Point p = find_base_position(side, anchor_column, anchor_row);
        Cell& base = *cell_at_pixel(p.x, p.y);
        base.base_size = full_base;
        base.owner = side;
        base.is_base = 1;
        placed_bases.push_back({p.x, p.y, side});
        if (group_bases && i == 0) {
            anchor_column = base.column;
            anchor_row = base.row;
        }
    }
}

Point Board::find_base_position(int side, int column, int row)
{
    // First a place away from the other sides' bases; where the board has
    // none (crowded starts, much water), the search without that test, so
    // that every start that could place its bases still does.
    const bool others_placed = std::any_of(placed_bases.begin(), placed_bases.end(),
                                           [side](const Placed_base& b) { return b.side != side; });
    for (const bool spaced : {true, false}) {
        if (spaced && !others_placed)
            continue;
        for (int failed = 0; failed < base_position_attempts; ++failed) {
            const Cell* c = random_free_cell(column, row);
            // An exhausted search counts as a failed attempt, like water.
            if (c == nullptr || c->height < 0)
                continue;
            if (spaced && !far_from_other_sides(placed_bases, side, c->centre()))
                continue;
            return c->centre();
        }
    }
    Exception failure("Could not position base");
    failure.plain = "The bases do not fit on this board: press Start again for another board, or choose fewer bases";
    throw_at(failure, __FILE__, __LINE__);
}

Cell* Board::random_free_cell(int column, int row)
{
    const Window w = search_window(column, row);
    Random_source& source = random();
    bool checked = false;
    for (int draw = 0; draw < free_cell_draws; ++draw) {
        const int c = static_cast<int>(random_real(source, w.first_column, w.last_column));
        const int r = static_cast<int>(random_real(source, w.first_row, w.last_row));
        Cell& candidate = cell(c, r);
        if (candidate.is_base != 1)
            return &candidate;
        // A window full of bases would be searched for ever. Looked at only
        // once a draw hits a base, so the usual search costs nothing extra.
        if (!checked) {
            if (!has_free_cell(*this, w))
                return nullptr;
            checked = true;
        }
    }
    return nullptr;
}

}  // namespace hexmarch
