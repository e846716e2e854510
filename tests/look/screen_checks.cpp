#include "tests/look/screen_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace hexmarch::testing {

// How a cell without troops looks: the colour of its height.
Rgb terrain_colour(double height)
{
    const int b = std::abs(static_cast<int>(height * 0.01 * 225));
    if (height < 0)
        return {0, 0, static_cast<std::uint8_t>(static_cast<int>(225 - b * 0.7))};
    return {static_cast<std::uint8_t>(static_cast<int>(b * 0.5)), static_cast<std::uint8_t>(static_cast<int>(225 - b * 0.7)),
            0};
}

// Where the board picture's (0, 0) lies on the screen. Spots at cell
// centres still match when the guess is off by less than half a cell, so
// take the middle of all offsets at which every spot shows its colour.
std::optional<Point> find_board(const Screenshot& shot, const std::vector<Spot>& spots)
{
    int left = shot.width, right = -1, top = shot.height, bottom = -1;
    // From half a cell off the screen's edge, so that the middle is not
    // pulled inward when the board sits right at the edge.
    for (int oy = -cell_box; oy + picture_height <= shot.height + cell_box; ++oy)
        for (int ox = -cell_box; ox + picture_width <= shot.width + cell_box; ++ox) {
            bool all = true;
            for (const Spot& s : spots)
                if (!shot.inside(ox + s.x, oy + s.y) || !(shot.at(ox + s.x, oy + s.y) == s.colour)) {
                    all = false;
                    break;
                }
            if (all) {
                left = std::min(left, ox);
                right = std::max(right, ox);
                top = std::min(top, oy);
                bottom = std::max(bottom, oy);
            }
        }
    // More than one cell's worth: the spots did not pin the board down.
    if (right < 0 || right - left > cell_box || bottom - top > cell_box)
        return std::nullopt;
    return Point{(left + right) / 2, (top + bottom) / 2};
}

namespace {

// The first black pixel from (x, y) on, stepping by (dx, dy), within reach.
std::optional<int> black_at(const Screenshot& shot, int x, int y, int dx, int dy, int reach)
{
    for (int step = 1; step <= reach; ++step) {
        const int px = x + dx * step, py = y + dy * step;
        if (!shot.inside(px, py))
            return std::nullopt;
        if (shot.at(px, py) == black)
            return dx != 0 ? px : py;
    }
    return std::nullopt;
}

}  // namespace

// The board's exact place, from an estimate within half a cell: inside each
// plain terrain cell the black outline is found straight up and down (its
// flat top and bottom edges), then left and right along the centre row (its
// two side corners); the outline is symmetric, so the middles are the
// cell's centre to the pixel. Each cell votes for an origin; two thirds
// must agree.
std::optional<Point> exact_board(const Screenshot& shot, Point estimate, const std::vector<Spot>& spots)
{
    std::map<std::pair<int, int>, int> votes;
    for (const Spot& s : spots) {
        const int gx = estimate.x + s.x, gy = estimate.y + s.y;
        if (!shot.inside(gx, gy) || !(shot.at(gx, gy) == s.colour))
            continue;
        // Twice: a first column far from the middle meets a slanted edge.
        int cx = gx, cy = gy;
        bool found = true;
        for (int pass = 0; pass < 2 && found; ++pass) {
            const auto top = black_at(shot, cx, cy, 0, -1, cell_box);
            const auto bottom = black_at(shot, cx, cy, 0, 1, cell_box);
            found = top && bottom;
            if (!found)
                break;
            cy = (*top + *bottom) / 2;
            const auto left = black_at(shot, cx, cy, -1, 0, cell_box);
            const auto right = black_at(shot, cx, cy, 1, 0, cell_box);
            found = left && right;
            if (found)
                cx = (*left + *right) / 2;
        }
        if (found)
            ++votes[{cx - s.x, cy - s.y}];
    }
    const auto best = std::max_element(votes.begin(), votes.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (best == votes.end() || best->second * 3 < static_cast<int>(spots.size()) * 2)
        return std::nullopt;
    return Point{best->first.first, best->first.second};
}

// The cells of a board as they are now (the link thread keeps writing them).
std::vector<Cell> cells_of(const Board& board)
{
    std::lock_guard guard(board.cells_lock);
    return {board.cells.begin(), board.cells.end()};
}

int black_pixels(const Screenshot& shot, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += shot.at(x, y) == black ? 1 : 0;
    return count;
}


Expected_board expected_board(const std::vector<Cell>& cells, std::int32_t watcher_side)
{
    Expected_board expected;
    for (const Cell& c : cells) {
        if (c.is_base == 1 && c.owner != watcher_side && !expected.base)
            expected.base = c;
        if (c.owner == -1 && c.troops <= 0 && c.column % 5 == 2 && c.row % 4 == 1)
            expected.terrain.push_back({c.x + 12, c.y + 12, terrain_colour(c.height)});
    }
    return expected;
}

bool shows_base(const Screenshot& shot, int cx, int cy, Rgb side_colour)
{
    return shot.at(cx, cy) == side_colour && black_pixels(shot, cx - 12, cy - 1, cx - 8, cy + 1) > 0 &&
           black_pixels(shot, cx + 8, cy - 1, cx + 12, cy + 1) > 0;
}

std::optional<Box> geometry(const X_display& x, const std::string& window)
{
    const auto output = x.xdotool({"getwindowgeometry", "--shell", window});
    if (!output)
        return std::nullopt;
    Box box;
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            box.x = value;
        else if (key == "Y")
            box.y = value;
        else if (key == "WIDTH")
            box.width = value;
        else if (key == "HEIGHT")
            box.height = value;
    }
    return box;
}

int pixels_of(const Screenshot& shot, const Box& area, Rgb colour)
{
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            count += shot.inside(x, y) && shot.at(x, y) == colour;
    return count;
}

}  // namespace hexmarch::testing
