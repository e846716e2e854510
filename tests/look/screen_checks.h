#pragma once
// Reading the board off a screenshot: where a player's window shows the
// board picture, and whether a cell there shows what the board says. Shared
// by the look tests of the Linux and the Windows client.

#include "game/board.h"
#include "game/cell.h"
#include "game/geometry.h"
#include "tests/look/x_display.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace hexmarch::testing {

// How a cell without troops looks: the colour of its height.
Rgb terrain_colour(double height);

inline constexpr std::array<Rgb, 6> side_colours{{
    {255, 50, 50}, {255, 50, 255}, {255, 255, 255}, {255, 255, 0}, {100, 255, 100}, {150, 150, 255},
}};
inline constexpr Rgb black{0, 0, 0};

// A pixel of the board picture and the colour it must have.
struct Spot {
    int x;
    int y;
    Rgb colour;
};

// Where the board picture's (0, 0) lies on the screen, within half a cell:
// the middle of all offsets at which every spot shows its colour.
std::optional<Point> find_board(const Screenshot& shot, const std::vector<Spot>& spots);

// The board's exact place, from an estimate within half a cell, found from
// the black outlines of the plain terrain cells of the spots.
std::optional<Point> exact_board(const Screenshot& shot, Point estimate, const std::vector<Spot>& spots);

// The cells of a board as they are now (the link thread keeps writing them).
std::vector<Cell> cells_of(const Board& board);

int black_pixels(const Screenshot& shot, int left, int top, int right, int bottom);

// What a watcher that joined the same game knows the other player must see:
// that player's base (the first that is not the watcher's) and the centres
// of a spread of plain terrain cells with their colours.
struct Expected_board {
    std::optional<Cell> base;
    std::vector<Spot> terrain;
};
Expected_board expected_board(const std::vector<Cell>& cells, std::int32_t watcher_side);

// A base at the screen's (cx, cy): a disc of the side's colour inside a
// black ring left and right of it.
bool shows_base(const Screenshot& shot, int cx, int cy, Rgb side_colour);

// A window's place on the screen.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// Where a window lies (xdotool's geometry in shell form); none when it
// cannot be read.
std::optional<Box> geometry(const X_display& x, const std::string& window);
// How many pixels of the area have the colour.
int pixels_of(const Screenshot& shot, const Box& area, Rgb colour);

}  // namespace hexmarch::testing
