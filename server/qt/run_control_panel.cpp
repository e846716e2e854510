#include "server/run_control_panel.h"

#include "common/error_box.h"
#include "game/board.h"
#include "gui/display.h"
#include "gui/qt_error_box.h"
#include "gui/termination_signals.h"
#include "server/computer_players.h"
#include "server/game_host.h"
#include "server/qt/control_panel.h"
#include "server/server.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <memory>

namespace hexmarch {
namespace {

// Room for the window's frame, which is not part of its size before it shows.
constexpr int panel_margin = 16;

}  // namespace

int run_control_panel(int argc, char** argv, const Server_config& config)
{
    if (!display_available()) {
        std::fputs("hexmarch-server: no graphical display for the control panel (DISPLAY is not set);\n"
                   "use 'hexmarch-server --console' to run the server from this terminal\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("hexmarch-server");
    // The desktop's menu entry, so the desktop shows the window under it.
    QApplication::setDesktopFileName(HEXMARCH_DESKTOP_ID);
    install_qt_error_box(server_error_caption);
    // The configuration's bans, figures and endpoint serve the panel too.
    Ban_list bans(config.bans_file);
    if (const auto problem = bans.load()) {
        error_box(*problem);
        return 1;
    }
    // The panel controls the first game; the others are the console's and
    // the players'.
    Game_options options;
    options.time_limit_minutes = config.time_limit_minutes;
    Game_host host(settings_from(config, nullptr, &bans), host_settings_from(config), options);
    Server& server = host.first();
    // Made once the port is known; they end after the server's "shut-down".
    std::unique_ptr<Computer_players> bots;
    {
        Control_panel panel(server);
        panel.set_time_limit(config.time_limit_minutes);
        // Before the server opens: a client that has joined may count on it.
        // It closes an error box that is waiting for the operator too.
        on_termination_signal([&panel] {
            panel.command(1);
            QApplication::closeAllWindows();
        });
        // A server that cannot listen (the port is in use) serves nobody:
        // once its error has been shown, the program ends.
        if (!panel.open_panel())
            return 1;
        host.open_further();
        bots = make_computer_players(server.port());
        panel.use_computer_players(bots.get());
        QObject::connect(&panel, &QDialog::finished, &application, &QApplication::quit);
        // At the top right of the screen, clear of the players' windows,
        // which open at the top left: Start stays in sight.
        if (const QScreen* screen = panel.screen()) {
            const QRect area = screen->availableGeometry();
            panel.move(area.right() + 1 - panel.width() - panel_margin, area.top() + panel_margin);
        }
        panel.show();
        application.exec();
        // The panel's player count is shown by the server's threads until
        // they have ended.
        host.close();
    }
    return 0;
}

}  // namespace hexmarch
