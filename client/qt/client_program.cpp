/*
 * Chooses one of three starts from the parsed command line (a replay, a window with no game, or a
 * window joined to a server) and runs the Qt event loop inside the guarded call, so the window and
 * client on its stack live until the loop ends. Closing from outside goes through the top-level
 * widgets, because those windows are locals that nothing else here can reach.
 */
#include "client/qt/client_program.h"

#include "client/client.h"
#include "client/qt/main_window.h"
#include "client/qt/replay_window.h"
#include "client/replay_player.h"
#include "client/qt/window_settings.h"
#include "common/outermost.h"

#include <QApplication>

#include <filesystem>

namespace hexmarch {

int run_client(const Command_line& line)
{
    // Each branch sets 0 only after its event loop has returned, so a start that fails earlier
    // leaves 1.
    int status = 1;
    run_guarded(Place::client_main, [&] {
        if (!line.replay_file.empty()) {
            const std::filesystem::path path(line.replay_file);
            Replay_window window(read_replay_file(path), path.filename().string());
            window.show();
            QApplication::exec();
            status = 0;
            return;
        }
        if (!line.host_given) {
            Main_window window(Main_window::Start{nullptr, true, line.name});
            window.show();
            QApplication::exec();
            status = 0;
            return;
        }
        Client client(line.port);
        client.server_host = line.host;
        client.watch = line.watch;
        // A host on the command line never asks; a name chosen before is used.
        client.player_name = !line.name.empty() ? line.name : load_window_choices().player_name;
        // Declared after the client, so the window that uses it is destroyed first.
        Main_window window(client);
        client.start_server_link();
        window.show();
        QApplication::exec();
        status = 0;
    });
    return status;
}

void close_client_windows()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Main_window*>(widget))
            window->close();
        else if (auto* replay = qobject_cast<Replay_window*>(widget))
            replay->close();
}

}  // namespace hexmarch
