#include "tests/look/x_display.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace hexmarch::testing {
namespace {

bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::uint32_t big_endian(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint8_t channel(std::uint32_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    return static_cast<std::uint8_t>((value & mask) >> shift);
}

}  // namespace

std::string Screenshot::save(const std::string& name) const
{
    const std::string path = "/tmp/hexmarch-look-" + name + "-" + std::to_string(::getpid()) + ".ppm";
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    for (const Rgb& p : pixels)
        file << static_cast<char>(p.red) << static_cast<char>(p.green) << static_cast<char>(p.blue);
    return path;
}

X_display::X_display()
{
    char pattern[] = "/tmp/hexmarch-look-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return;
    fb_dir = pattern;

    // A display number of this process's own, past any in use. A test
    // starting beside this one can take the same number before either Xvfb
    // has locked it; the one that loses ends at once, and the next number is
    // tried. (Xvfb's own choice of a free display cannot be used: each test
    // runs in a private network, where a display's socket is free in every
    // namespace although its lock file is not.)
    int number = 100 + static_cast<int>(::getpid() % 800);
    for (int attempt = 0; attempt < 20 && !started; ++attempt, ++number) {
        while (exists("/tmp/.X" + std::to_string(number) + "-lock") ||
               exists("/tmp/.X11-unix/X" + std::to_string(number)))
            ++number;
        display = ":" + std::to_string(number);
        server = std::make_unique<Child_process>(std::vector<std::string>{
            "/usr/bin/Xvfb", display, "-screen", "0", "1280x1024x24", "-fbdir", fb_dir, "-nolisten", "tcp"});
        // The frame buffer file is made after the lock is taken.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (exists("/tmp/.X11-unix/X" + std::to_string(number)) && exists(fb_dir + "/Xvfb_screen0")) {
                started = true;
                break;
            }
            if (server->wait(std::chrono::milliseconds(20)))
                break;  // the number was taken
        }
        if (!started && !server->wait(std::chrono::milliseconds(0)))
            break;  // neither started nor ended: no point in another
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The windows' remembered choices (zoom, outline) stay the test's own,
    // whatever the user running the tests has chosen.
    ::setenv("XDG_CONFIG_HOME", (fb_dir + "/config").c_str(), 1);
}

X_display::~X_display()
{
    if (server) {
        server->send_signal(SIGTERM);
        server->wait(std::chrono::seconds(5));
    }
    if (!fb_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fb_dir, ignored);
    }
}

std::optional<Screenshot> X_display::screenshot() const
{
    std::ifstream file(fb_dir + "/Xvfb_screen0", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 100)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    auto field = [&](int index) { return big_endian(data + 4 * index); };
    const std::uint32_t header_size = field(0);
    const std::uint32_t width = field(4);
    const std::uint32_t height = field(5);
    const std::uint32_t byte_order = field(7);  // 0: least significant byte first
    const std::uint32_t bits_per_pixel = field(11);
    const std::uint32_t bytes_per_line = field(12);
    const std::uint32_t red_mask = field(14);
    const std::uint32_t green_mask = field(15);
    const std::uint32_t blue_mask = field(16);
    const std::uint32_t colours = field(19);
    const std::size_t start = header_size + 12u * colours;
    if (bits_per_pixel != 32 || bytes.size() < start + std::size_t{bytes_per_line} * height)
        return std::nullopt;

    Screenshot shot;
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.pixels.resize(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = data + start + std::size_t{bytes_per_line} * y;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + 4 * x;
            const std::uint32_t value = byte_order == 0
                ? (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]
                : big_endian(p);
            shot.pixels[std::size_t{y} * width + x] =
                Rgb{channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)};
        }
    }
    return shot;
}

std::optional<std::string> X_display::xdotool(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Child_process tool(argv);
    tool.close_input();
    std::string output;
    while (auto line = tool.read_line(std::chrono::seconds(10)))
        output += *line + "\n";
    const auto status = tool.wait(std::chrono::seconds(10));
    if (!status || *status != 0)
        return std::nullopt;
    return output;
}

std::vector<std::string> X_display::windows_named(const std::string& title, bool only_visible) const
{
    std::vector<std::string> arguments{"search"};
    if (only_visible)
        arguments.push_back("--onlyvisible");
    arguments.insert(arguments.end(), {"--name", "^" + title + "$"});
    std::vector<std::string> ids;
    // xdotool search fails when it finds nothing.
    if (const auto output = xdotool(arguments)) {
        std::istringstream lines(*output);
        for (std::string id; lines >> id;)
            ids.push_back(id);
    }
    return ids;
}

}  // namespace hexmarch::testing
