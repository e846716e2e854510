// Both window programs on a machine without a display: a clear message and
// status 1, instead of the toolkit aborting the program.

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <string>

using hexmarch::testing::Child_process;

TEST(Without_a_display, EachWindowProgramSaysSoAndEnds)
{
    const struct {
        const char* program;
        const char* says;
    } cases[] = {
        {HEXMARCH_SERVER_BIN, "hexmarch-server --console"},
        {HEXMARCH_CLIENT_BIN, "no graphical display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Child_process program({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                               c.program});
        program.close_input();
        EXPECT_EQ(program.wait(std::chrono::seconds(20)), 1);
        EXPECT_NE(program.error_output().find(c.says), std::string::npos) << program.error_output();
    }
}
