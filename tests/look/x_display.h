#pragma once
// An X server of the test's own (Xvfb) whose screen the test reads back as
// pixels, and xdotool to find windows and to press keys and buttons.

#include "tests/support/child_process.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hexmarch::testing {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The screen at one moment.
class Screenshot {
public:
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row-major

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // As a binary PPM file, for looking at a failure; the path written.
    std::string save(const std::string& name) const;
};

class X_display {
public:
    // Starts Xvfb (1280 x 1024, 24 bits) on a free display and waits for it;
    // points DISPLAY at it and asks Qt for its X platform.
    X_display();
    ~X_display();
    X_display(const X_display&) = delete;
    X_display& operator=(const X_display&) = delete;

    bool running() const { return started; }
    const std::string& name() const { return display; }

    // Reads the screen from Xvfb's frame buffer file (XWD format).
    std::optional<Screenshot> screenshot() const;

    // Runs xdotool with the arguments; its standard output, or none when it
    // failed or did not end in time.
    std::optional<std::string> xdotool(const std::vector<std::string>& arguments) const;

    // The windows whose title is exactly title (xdotool search).
    std::vector<std::string> windows_named(const std::string& title, bool only_visible = true) const;

private:
    std::string display;
    std::string fb_dir;
    std::unique_ptr<Child_process> server;
    bool started = false;
};

}  // namespace hexmarch::testing
