/*
 * Gives a test its own Wine prefix in a temporary folder and runs Windows programs in it. The
 * constructor settles the prefix and the host, start passes both on to each program, and the
 * destructor stops the prefix's Wine server before it deletes the folder. An empty host means that
 * programs run on the network the test itself is on.
 */
#include "tests/support/wine.h"

#include "tests/support/topology.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <stdlib.h>

namespace hexmarch::testing {
namespace {

std::string new_folder()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array; afterwards it
    // holds the new folder's path.
    char pattern[] = "/tmp/hexmarch-wine-test-XXXXXX";
    return ::mkdtemp(pattern) != nullptr ? pattern : "";
}

}  // namespace

std::string windows_build()
{
    const char* dir = std::getenv("HEXMARCH_WINDOWS_BUILD");
    return dir != nullptr ? dir : "";
}

Wine::Wine() : prefix(new_folder()) {}

Wine::Wine(std::string on) : host(std::move(on)), prefix(new_folder())
{
    const char* prepared = std::getenv("HEXMARCH_WINEPREFIX");
    if (prepared == nullptr || !std::filesystem::exists(std::string(prepared) + "/.ready"))
        throw std::runtime_error("no prepared Wine prefix (HEXMARCH_WINEPREFIX, see test-windows.sh)");
    // The "/." copies what is in the prepared prefix, hidden files included, into the existing
    // folder, not into a subfolder of it.
    Child_process copy({"/bin/cp", "-a", std::string(prepared) + "/.", prefix});
    const auto status = copy.wait(std::chrono::seconds(60));
    if (!status || *status != 0)
        throw std::runtime_error("the Wine prefix was not copied: " + copy.error_output());
}

Wine::~Wine()
{
    Child_process end({"/usr/bin/wineserver", "-k"}, {"WINEPREFIX=" + prefix});
    end.wait(std::chrono::seconds(10));
    std::error_code ignored;
    std::filesystem::remove_all(prefix, ignored);
}

std::unique_ptr<Child_process> Wine::start(const std::string& program, std::vector<std::string> arguments) const
{
    const std::string path = program.starts_with('/') ? program : windows_build() + "/" + program;
    std::vector<std::string> argv{std::string(HEXMARCH_SOURCE_DIR) + "/cmake/wine-run.sh", path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!host.empty())
        argv = on_host(host, argv);
    return std::make_unique<Child_process>(argv, std::vector<std::string>{"HEXMARCH_WINEPREFIX=" + prefix});
}

bool wait_for_windows_line(Child_process& program, const std::string& line, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // Other lines use up the same timeout: if they took 3 of 10 seconds, this read gets the
        // remaining 7.
        auto read = program.read_line(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
        if (!read)
            return false;
        // Drops the CR of a CR LF ending, so "ready\r" equals "ready"; the comparison is with the
        // whole line.
        if (!read->empty() && read->back() == '\r')
            read->pop_back();
        if (*read == line)
            return true;
    }
    return false;
}

}  // namespace hexmarch::testing
