// hexmarch.exe [HOST]: a player's window on the game that the server at
// HOST runs, or without HOST a window with no game whose Game menu plays
// against the computer or joins one; hexmarch.exe --replay FILE: the window
// that plays a replay file (Windows).

#include "client/client.h"
#include "client/command_line.h"
#include "client/replay_player.h"
#include "client/win32/main_window.h"
#include "client/win32/replay_window.h"
#include "client/win32/window_store.h"
#include "common/error_box.h"
#include "common/outermost.h"
#include "gui/win32/program_answer.h"
#include "gui/win32/win32_error_box.h"

#include <windows.h>

#include <filesystem>


int main(int argc, char** argv)
{
    using namespace hexmarch;
    // No floating-point traps: the window thread runs the system's drawing
    // code, where a harmless underflow must stay one.
    const Command_line line = parse_command_line(argc, argv);
    if (const auto status = answer_without_window(line, [](const std::string& text, bool error) {
            give_answer("Hexmarch", text, error);
        }))
        return *status;
    install_win32_error_box(client_error_caption);
    int status = 1;
    run_guarded(Place::client_main, [&] {
        if (!line.replay_file.empty()) {
            const std::filesystem::path path(line.replay_file);
            Replay_window window(GetModuleHandleA(nullptr), read_replay_file(path), path.filename().string());
            window.run(SW_SHOWDEFAULT);
            status = 0;
            return;
        }
        const auto start = [&](Client* joined) {
            return Main_window::Start{joined, line.name, load_window_store(),
                                      [](const Window_choices& chosen) { save_window_store(chosen); }, 0};
        };
        if (!line.host_given) {
            Main_window window(GetModuleHandleA(nullptr), start(nullptr));
            window.run(SW_SHOWDEFAULT);
            status = 0;
            return;
        }
        Client client(line.port);
        client.server_host = line.host;
        client.watch = line.watch;
        // A host on the command line never asks; a name chosen before is used.
        client.player_name = !line.name.empty() ? line.name : load_window_store().player_name;
        Main_window window(GetModuleHandleA(nullptr), start(&client));
        // Without a server this throws, and the window is never shown.
        client.start_server_link();
        window.run(SW_SHOWDEFAULT);
        status = 0;
    });
    return status;
}
