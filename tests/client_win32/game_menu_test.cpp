// The Windows window's Game menu driven as a player drives it: its dialogs
// answered from a second thread while the test's thread runs the window's
// messages (and the dialogs' own loops). Play against the computer starts
// the real console server and a real computer player under Wine and
// reaches a running game; Join a game joins a server played by the test
// and remembers it; a join that finds no server shows the plain first line
// and leaves the window without a game; against the console server holding
// two games, Join a game lists them, asks for the second's password (Escape
// leaves it, a wrong one shows "Wrong password") and plays there, and a
// new game opened from it is started by its opener.

#include "client/client.h"
#include "client/local_game.h"
#include "client/win32/client_ids.h"
#include "client/win32/main_window.h"
#include "common/loopback_port.h"
#include "common/child_program.h"
#include "tests/support/scripted_server.h"
#include "tests/support/thread_windows.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <array>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace hexmarch::testing {
namespace {

using namespace std::chrono_literals;

std::string folder_of(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

class Game_menu : public ::testing::Test {
protected:
    Game_menu()
    {
        Main_window::Start start;
        start.name = "Tess";
        start.save = [this](const Window_choices& choices) {
            saved = choices;
            ++saves;
        };
        window.emplace(GetModuleHandleA(nullptr), std::move(start));
    }
    ~Game_menu() override
    {
        window.reset();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND handle() const { return window->handle(); }
    bool pump_until(const std::function<bool()>& ready, std::chrono::milliseconds timeout = generous)
    {
        return eventually(
            [&] {
                MSG message;
                while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                    window->dispatch(message);
                return ready();
            },
            timeout);
    }
    std::string state() const { return window->status_line().text(Status_part::state); }

    // Chooses the menu entry; answer runs on another thread with its dialog
    // (title) once it shows, while this thread runs the dialog's loop.
    void choose(int item, const std::string& title, const std::function<void(HWND)>& answer)
    {
        const DWORD own = GetCurrentThreadId();
        std::thread driver([&] {
            HWND dialog = nullptr;
            ASSERT_TRUE(eventually([&] { return (dialog = thread_window(own, title)) != nullptr; }))
                << "no dialog " << title;
            // Owned by the window, so modal over it.
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), handle());
            answer(dialog);
        });
        SendMessageA(handle(), WM_COMMAND, item, 0);
        driver.join();
    }

    Box_recorder boxes;
    Window_choices saved;
    int saves = 0;
    std::optional<Main_window> window;
};

TEST_F(Game_menu, PlayAgainstTheComputerReachesARunningGameWithAComputerPlayerAndLeaveEndsIt)
{
    // The programs are found beside this one, then on PATH.
    const std::string server = HEXMARCH_CONSOLE_SERVER_BIN;
    const std::string bot = HEXMARCH_BOT_BIN;
    const char* before = std::getenv("PATH");
    const std::string path = folder_of(server) + ";" + folder_of(bot) + ";" + (before != nullptr ? before : "");
    _putenv_s("PATH", path.c_str());

    EXPECT_EQ(state(), "Not in a game: Game > Play against the computer, or Join a game");
    HMENU menu = GetMenu(handle());
    EXPECT_NE(GetMenuState(menu, CLIENT_LEAVE_ITEM, MF_BYCOMMAND) & MF_GRAYED, 0u);

    // Escape leaves everything as it was.
    choose(CLIENT_PLAY_ITEM, "Play against the computer",
           [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(window->local_game(), nullptr);
    EXPECT_EQ(saves, 0);

    choose(CLIENT_PLAY_ITEM, "Play against the computer", [](HWND dialog) {
        // A first game suggests the easiest level, and says so.
        EXPECT_EQ(SendDlgItemMessageA(dialog, CLIENT_PLAY_LEVEL, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessageA(dialog, CLIENT_PLAY_LEVEL, CB_GETCOUNT, 0, 0),
                  static_cast<LRESULT>(computer_levels.size()));
        char note[128] = {};
        GetDlgItemTextA(dialog, CLIENT_PLAY_FIRST_NOTE, note, sizeof note);
        EXPECT_NE(std::string(note).find("Beginner"), std::string::npos) << note;
        EXPECT_EQ(IsDlgButtonChecked(dialog, CLIENT_PLAY_SWITCH), BST_CHECKED);  // explore
        SendDlgItemMessageA(dialog, CLIENT_PLAY_LEVEL, CB_SETCURSEL, 1, 0);
        CheckDlgButton(dialog, CLIENT_PLAY_SWITCH, BST_UNCHECKED);
        // A typed number outside the range is kept inside it.
        SetDlgItemTextA(dialog, CLIENT_PLAY_SPEED, "40");
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_NE(window->local_game(), nullptr) << (boxes.shown().empty() ? "" : boxes.shown().front());
    const Local_game_setup chosen = window->local_game()->setup();
    EXPECT_EQ(chosen.opponents, 1);
    EXPECT_EQ(chosen.level, 1);
    EXPECT_FALSE(chosen.switches[0]);
    EXPECT_EQ(chosen.speed, fastest_game);
    EXPECT_TRUE(saved.played_computer);
    EXPECT_EQ(saved.last_setup.level, 1);

    // The server, this window's join and the computer player, then "start".
    ASSERT_TRUE(pump_until([&] { return state().starts_with("Running"); }, 40s))
        << state() << (boxes.shown().empty() ? "" : "\n" + boxes.shown().front());
    const std::int32_t port = window->local_game()->port();
    ASSERT_NE(window->game(), nullptr);
    EXPECT_EQ(window->game()->server_host, "127.0.0.1");
    ASSERT_TRUE(pump_until([&] { return window->side_panel().rows().size() == 2; }));
    const auto rows = window->side_panel().rows();
    const auto own = rows[0].own ? rows[0] : rows[1];
    const auto other = rows[0].own ? rows[1] : rows[0];
    EXPECT_TRUE(own.own);
    EXPECT_EQ(own.name, "Tess");
    EXPECT_EQ(other.name, computer_names[0]);
    EXPECT_FALSE(other.own);
    EXPECT_EQ(GetMenuState(menu, CLIENT_NEW_GAME_ITEM, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, CLIENT_LEAVE_ITEM, MF_BYCOMMAND) & MF_GRAYED, 0u);

    // New game on the same server: the clock starts again.
    ASSERT_TRUE(pump_until([&] { return state() >= "Running 0:10"; }, 20s)) << state();
    SendMessageA(handle(), WM_COMMAND, CLIENT_NEW_GAME_ITEM, 0);
    EXPECT_TRUE(pump_until([&] { return state() < "Running 0:05" && state().starts_with("Running"); }, 20s))
        << state();
    EXPECT_EQ(window->local_game()->port(), port);

    // Leave: no game, and the server (with its player) is gone.
    SendMessageA(handle(), WM_COMMAND, CLIENT_LEAVE_ITEM, 0);
    EXPECT_EQ(window->game(), nullptr);
    EXPECT_EQ(window->local_game(), nullptr);
    EXPECT_TRUE(window->side_panel().rows().empty());
    EXPECT_EQ(state(), "Not in a game: Game > Play against the computer, or Join a game");
    EXPECT_FALSE(loopback_port_listening(port));
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front();
    _putenv_s("PATH", before != nullptr ? before : "");
}

TEST_F(Game_menu, JoinAGameJoinsTheServerNamedAndRemembersIt)
{
    Scripted_server server;
    choose(CLIENT_JOIN_ITEM, "Join a game", [&](HWND dialog) {
        // Nothing remembered yet: the usual host and port.
        EXPECT_EQ(window_text(GetDlgItem(dialog, CLIENT_JOIN_HOST)), "localhost");
        EXPECT_EQ(SendDlgItemMessageA(dialog, CLIENT_JOIN_PORT_UPDOWN, UDM_GETPOS32, 0, 0), 3333);
        SetDlgItemTextA(dialog, CLIENT_JOIN_HOST, "  127.0.0.1 ");
        SendDlgItemMessageA(dialog, CLIENT_JOIN_PORT_UPDOWN, UDM_SETPOS32, 0, server.port());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_NE(window->game(), nullptr);
    auto answered = std::async(std::launch::async, [&] {
        server.accept_client();
        std::string name;
        server.answer_connect(3, &name);
        return name;
    });
    ASSERT_TRUE(pump_until([&] { return answered.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(answered.get(), "Tess");
    EXPECT_TRUE(pump_until([&] { return window->game()->board.own_side == 3; }));
    EXPECT_TRUE(pump_until([&] { return state() == "Waiting for the host to press Start"; })) << state();
    EXPECT_EQ(window->status_line().text(Status_part::server), "Server: 127.0.0.1");
    const Server_address joined{"127.0.0.1", server.port()};
    ASSERT_EQ(saved.recent_servers.size(), 1u);
    EXPECT_EQ(saved.recent_servers.front(), joined);

    // The next time it is offered first, with its port; Cancel stays in the game.
    choose(CLIENT_JOIN_ITEM, "Join a game", [&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageA(dialog, CLIENT_JOIN_HOST, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(window_text(GetDlgItem(dialog, CLIENT_JOIN_HOST)), server_text(joined));
        EXPECT_EQ(SendDlgItemMessageA(dialog, CLIENT_JOIN_PORT_UPDOWN, UDM_GETPOS32, 0, 0), server.port());
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_NE(window->game(), nullptr);
    EXPECT_EQ(window->game()->board.own_side, 3);
}

TEST_F(Game_menu, AJoinThatFindsNoServerShowsThePlainFirstLineAndLeavesNoGame)
{
    const auto port = free_loopback_port();
    ASSERT_TRUE(port);
    window->join_game({"127.0.0.1", *port});
    ASSERT_TRUE(pump_until([&] { return !boxes.shown().empty(); }, 20s));
    EXPECT_TRUE(pump_until([&] { return window->game() == nullptr; }));
    const std::string shown = boxes.shown().front();
    const std::string text = shown.substr(shown.find('|') + 1);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Is hexmarch-server running on 127.0.0.1? Nothing took the game on port " +
                                                     std::to_string(*port) + " there")
        << text;
    EXPECT_NE(text.find("\nServer: 127.0.0.1, port " + std::to_string(*port) + "\n"), std::string::npos) << text;
    EXPECT_EQ(state(), "Not in a game: Game > Play against the computer, or Join a game");
}

// A cell of the Join dialog's list of games.
std::string listed_text(HWND dialog, int row, int column)
{
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendDlgItemMessageA(dialog, CLIENT_JOIN_GAMES, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                        reinterpret_cast<LPARAM>(&item));
    return text;
}

TEST_F(Game_menu, JoinAGameListsTheHostsGamesAndJoinsTheOnePickedWithItsPassword)
{
    const auto port = free_loopback_port();
    ASSERT_TRUE(port);
    const std::string program = HEXMARCH_CONSOLE_SERVER_BIN;
    Child_program console(program, {program, "--console", "--games", "2", "--port", std::to_string(*port)});
    const Server_address server{"127.0.0.1", *port};
    // Asks the console for its games until one of its lines is wanted,
    // running the window meanwhile.
    const auto console_lists = [&](const std::string& wanted) {
        auto asked = std::chrono::steady_clock::now() - 1s;
        return pump_until([&] {
            if (std::chrono::steady_clock::now() - asked > 250ms) {
                console.write_input("games\n");
                asked = std::chrono::steady_clock::now();
            }
            for (const std::string& line : console.output_lines())
                if (line.starts_with(wanted))
                    return true;
            return false;
        });
    };
    console.write_input("password 2 sesame\n");
    ASSERT_TRUE(console_lists("game 2 players 0")) << console.error_output();

    // Picks game 2 from the list of server, then answers the password box
    // with the key or the text given.
    const auto join_second = [&](const std::string& password) {
        choose(CLIENT_JOIN_ITEM, "Join a game", [&](HWND dialog) {
            SetDlgItemTextA(dialog, CLIENT_JOIN_HOST, server.host.c_str());
            SendDlgItemMessageA(dialog, CLIENT_JOIN_PORT_UPDOWN, UDM_SETPOS32, 0, server.port);
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(CLIENT_JOIN_REFRESH, BN_CLICKED), 0);
            const auto listed = [&] {
                return SendDlgItemMessageA(dialog, CLIENT_JOIN_GAMES, LVM_GETITEMCOUNT, 0, 0) == 2 &&
                       window_text(GetDlgItem(dialog, CLIENT_JOIN_NOTE)) == "2 game(s) on " + server_text(server);
            };
            ASSERT_TRUE(eventually(listed, generous)) << window_text(GetDlgItem(dialog, CLIENT_JOIN_NOTE));
            const std::array<std::array<std::string, 3>, 2> rows{{{"1", "Game-1", ""}, {"2", "Game-2", "yes"}}};
            for (int row = 0; row < 2; ++row) {
                EXPECT_EQ(listed_text(dialog, row, 0), rows[row][0]);
                EXPECT_EQ(listed_text(dialog, row, 1), rows[row][1]);
                EXPECT_EQ(listed_text(dialog, row, 5), rows[row][2]);
            }
            // The first is picked until the player picks another.
            EXPECT_EQ(SendDlgItemMessageA(dialog, CLIENT_JOIN_GAMES, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                          LVNI_SELECTED),
                      0);
            LVITEMA picked{};
            picked.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            picked.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendDlgItemMessageA(dialog, CLIENT_JOIN_GAMES, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&picked));
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);

            const DWORD own = GetWindowThreadProcessId(handle(), nullptr);
            HWND box = nullptr;
            ASSERT_TRUE(eventually([&] { return (box = thread_window(own, "Password")) != nullptr; }, generous));
            EXPECT_EQ(GetWindow(box, GW_OWNER), handle());
            HWND field = GetDlgItem(box, CLIENT_PASSWORD_TEXT);
            EXPECT_NE(GetWindowLongA(field, GWL_STYLE) & ES_PASSWORD, 0);
            if (password.empty()) {
                // Through the box's own loop, as the player's key comes.
                PostMessageA(field, WM_KEYDOWN, VK_ESCAPE, 0);
                return;
            }
            SetWindowTextA(field, password.c_str());
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
    };

    join_second("");
    EXPECT_EQ(window->game(), nullptr);
    EXPECT_EQ(state(), "Not in a game: Game > Play against the computer, or Join a game");

    join_second("open");
    EXPECT_TRUE(pump_until([&] { return state() == "Wrong password"; })) << state();
    EXPECT_TRUE(console_lists("game 2 players 0"));

    join_second("sesame");
    ASSERT_TRUE(pump_until([&] { return window->game() != nullptr && window->game()->side_known(); })) << state();
    EXPECT_EQ(window->game()->chosen_game, 2);
    EXPECT_TRUE(console_lists("game 2 players 1"));
    EXPECT_TRUE(console_lists("game 1 players 0"));

    // A new game instead: its opener starts it.
    choose(CLIENT_JOIN_ITEM, "Join a game", [&](HWND dialog) {
        SetDlgItemTextA(dialog, CLIENT_JOIN_HOST, server.host.c_str());
        SendDlgItemMessageA(dialog, CLIENT_JOIN_PORT_UPDOWN, UDM_SETPOS32, 0, server.port);
        CheckDlgButton(dialog, CLIENT_JOIN_OPEN_NEW, BST_CHECKED);
        SetDlgItemTextA(dialog, CLIENT_JOIN_NEW_NAME, "Mine");
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(pump_until([&] { return window->game() != nullptr && window->game()->opened_game() == 3; }));
    ASSERT_TRUE(pump_until([&] { return window->game()->side_known(); }));
    EXPECT_TRUE(console_lists("game 2 players 0"));
    SendMessageA(handle(), WM_COMMAND, CLIENT_START_OPENED_ITEM, 0);
    EXPECT_TRUE(console_lists("game 3 players 1 status Running"));
    EXPECT_TRUE(pump_until([&] { return state().starts_with("Running"); })) << state();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front();
    window->leave_game();
    console.close_input();
    EXPECT_TRUE(eventually([&] { return !console.running(); }, generous));
}

}  // namespace
}  // namespace hexmarch::testing
