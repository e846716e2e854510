#include "server/run_control_panel.h"

#include "common/error_box.h"
#include "game/board.h"
#include "gui/win32/win32_error_box.h"
#include "server/server.h"
#include "server/win32/control_panel.h"

#include <windows.h>
#include <commctrl.h>

namespace hexmarch {

int run_control_panel(int, char**, const Server_config& config)
{
    // The up-down control is one of the bar classes.
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    install_win32_error_box(server_error_caption);
    // The configuration's bans, figures and endpoint serve the panel too.
    Ban_list bans(config.bans_file);
    if (const auto problem = bans.load()) {
        error_box(*problem);
        return 1;
    }
    Server server(settings_from(config, nullptr, &bans));
    {
        Control_panel panel(server, config.time_limit_minutes);
        panel.run(GetModuleHandleA(nullptr));
        // The panel's player count is shown by the server's threads until
        // they have ended.
        server.close();
    }
    return 0;
}

}  // namespace hexmarch
