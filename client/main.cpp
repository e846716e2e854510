// hexmarch [HOST]: a player's window on the game that the server at HOST runs.

#include "client/client.h"
#include "client/command_line.h"
#include "client/qt/client_program.h"
#include "common/error_box.h"
#include "gui/display.h"
#include "gui/qt_error_box.h"
#include "gui/termination_signals.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace hexmarch;
    // No floating-point traps: every thread of this program runs toolkit
    // code (Qt, FreeType, libm), where a harmless underflow must stay one.
    const Command_line line = parse_command_line(argc, argv);
    if (const auto status = answer_without_window(line))
        return *status;

    if (!display_available()) {
        std::fputs("hexmarch: no graphical display for the game's window (DISPLAY is not set)\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("hexmarch");
    // The desktop's menu entry, so the desktop shows the window under it.
    QApplication::setDesktopFileName(HEXMARCH_DESKTOP_ID);
    install_qt_error_box(client_error_caption);
    on_termination_signal(close_client_windows);
    return run_client(line);
}
