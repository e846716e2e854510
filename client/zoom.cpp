/*
 * Converts positions between the view and the board picture, and steps or fits the zoom, in
 * whole-number arithmetic.
 */
#include "client/zoom.h"

#include <algorithm>

namespace hexmarch {
namespace {

std::int32_t down(std::int64_t value, int zoom)
{
    // Floor division: a position left of the picture stays left of it.
    const std::int64_t scaled = value * 100;
    // At 200 %, view position -1 gives -((100 + 199) / 200) = -1, where plain division would give
    // 0.
    return static_cast<std::int32_t>(scaled >= 0 ? scaled / zoom : -((-scaled + zoom - 1) / zoom));
}

std::int32_t up(std::int64_t value, int zoom)
{
    const std::int64_t scaled = value * zoom;
    // Rounded up to the first view position that maps back to the pixel: at 125 %, board pixel 1
    // gives 2, since view position 1 still shows pixel 0.
    return static_cast<std::int32_t>(scaled >= 0 ? (scaled + 99) / 100 : -(-scaled / 100));
}

}  // namespace

Point board_pixel(Point view, int zoom_percent)
{
    return {down(view.x, zoom_percent), down(view.y, zoom_percent)};
}

Point view_pixel(Point board, int zoom_percent)
{
    return {up(board.x, zoom_percent), up(board.y, zoom_percent)};
}

int zoomed_in(int zoom_percent)
{
    return std::min(most_zoom, (zoom_percent / zoom_step + 1) * zoom_step);
}

int zoomed_out(int zoom_percent)
{
    // Rounding up to a step before taking one off brings 110 to 100 and 130 to 125.
    return std::max(least_zoom, (zoom_percent + zoom_step - 1) / zoom_step * zoom_step - zoom_step);
}

int fitting_zoom(Point picture, Point area)
{
    if (picture.x <= 0 || picture.y <= 0)
        return least_zoom;
    const auto across = static_cast<std::int64_t>(area.x) * 100 / picture.x;
    const auto down_by = static_cast<std::int64_t>(area.y) * 100 / picture.y;
    return static_cast<int>(std::clamp<std::int64_t>(std::min(across, down_by), least_zoom, most_zoom));
}

}  // namespace hexmarch
