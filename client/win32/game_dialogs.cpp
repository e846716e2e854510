#include "client/win32/game_dialogs.h"

#include "client/win32/client_ids.h"
#include "client/win32/dialog_place.h"
#include "protocol/words.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace hexmarch {
namespace {

void set_range(HWND dialog, int updown, int low, int high, int value)
{
    SendDlgItemMessageA(dialog, updown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    SendDlgItemMessageA(dialog, updown, UDM_SETPOS32, 0, value);
}

// The number in the field, kept in the range (a typed one may stand
// outside it); the arrows' when the field holds none.
int number_in(HWND dialog, int field, int updown, int low, int high)
{
    BOOL read = FALSE;
    int value = static_cast<int>(GetDlgItemInt(dialog, field, &read, FALSE));
    if (!read)
        value = static_cast<int>(SendDlgItemMessageA(dialog, updown, UDM_GETPOS32, 0, 0));
    return std::clamp(value, low, high);
}

struct Play_state {
    Local_game_setup setup;
    bool first_game = false;
};

INT_PTR CALLBACK play_procedure(HWND dialog, UINT message, WPARAM first, LPARAM second)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, DWLP_USER, second);
    auto* state = reinterpret_cast<Play_state*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (state == nullptr)
        return FALSE;
    Local_game_setup& setup = state->setup;
    switch (message) {
    case WM_INITDIALOG: {
        set_range(dialog, CLIENT_PLAY_OPPONENTS_UPDOWN, 1, most_opponents, setup.opponents);
        HWND level = GetDlgItem(dialog, CLIENT_PLAY_LEVEL);
        for (const Computer_level& each : computer_levels)
            SendMessageA(level, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>((std::string(each.name) + ": " + each.description).c_str()));
        SendMessageA(level, CB_SETCURSEL, state->first_game ? 0 : static_cast<WPARAM>(setup.level), 0);
        SetDlgItemTextA(dialog, CLIENT_PLAY_FIRST_NOTE,
                        state->first_game ? "Your first game: Beginner is the easiest to learn against." : "");
        for (std::size_t i = 0; i < game_switches.size(); ++i) {
            const int id = CLIENT_PLAY_SWITCH + static_cast<int>(i);
            SetDlgItemTextA(dialog, id, game_switches[i].label);
            CheckDlgButton(dialog, id, setup.switches[i] ? BST_CHECKED : BST_UNCHECKED);
        }
        set_range(dialog, CLIENT_PLAY_BASES_UPDOWN, fewest_bases, most_bases, setup.bases);
        set_range(dialog, CLIENT_PLAY_SPEED_UPDOWN, 1, fastest_game, setup.speed);
        centre_on_owner(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(first) == IDOK) {
            setup.opponents = number_in(dialog, CLIENT_PLAY_OPPONENTS, CLIENT_PLAY_OPPONENTS_UPDOWN, 1, most_opponents);
            const auto level = SendDlgItemMessageA(dialog, CLIENT_PLAY_LEVEL, CB_GETCURSEL, 0, 0);
            setup.level = level >= 0 && level < static_cast<LRESULT>(computer_levels.size()) ? static_cast<int>(level) : 0;
            for (std::size_t i = 0; i < game_switches.size(); ++i)
                setup.switches[i] = IsDlgButtonChecked(dialog, CLIENT_PLAY_SWITCH + static_cast<int>(i)) == BST_CHECKED;
            setup.bases = number_in(dialog, CLIENT_PLAY_BASES, CLIENT_PLAY_BASES_UPDOWN, fewest_bases, most_bases);
            setup.speed = number_in(dialog, CLIENT_PLAY_SPEED, CLIENT_PLAY_SPEED_UPDOWN, 1, fastest_game);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Cancel, Escape and the close button.
        if (LOWORD(first) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

struct Join_state {
    const std::vector<Server_address>& offered;
    Server_address chosen;
};

std::string host_text(HWND dialog)
{
    char text[512] = {};
    GetDlgItemTextA(dialog, CLIENT_JOIN_HOST, text, sizeof text);
    return text;
}

INT_PTR CALLBACK join_procedure(HWND dialog, UINT message, WPARAM first, LPARAM second)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, DWLP_USER, second);
    auto* state = reinterpret_cast<Join_state*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (state == nullptr)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        HWND host = GetDlgItem(dialog, CLIENT_JOIN_HOST);
        for (const Server_address& server : state->offered)
            SendMessageA(host, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(server_text(server).c_str()));
        if (state->offered.empty())
            SetWindowTextA(host, "localhost");
        else
            SendMessageA(host, CB_SETCURSEL, 0, 0);
        set_range(dialog, CLIENT_JOIN_PORT_UPDOWN, 1, 65535,
                  state->offered.empty() ? protocol::game_port : state->offered.front().port);
        centre_on_owner(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        // A remembered server brings its port.
        if (LOWORD(first) == CLIENT_JOIN_HOST && HIWORD(first) == CBN_SELCHANGE) {
            const auto index = SendDlgItemMessageA(dialog, CLIENT_JOIN_HOST, CB_GETCURSEL, 0, 0);
            if (index >= 0 && static_cast<std::size_t>(index) < state->offered.size())
                SendDlgItemMessageA(dialog, CLIENT_JOIN_PORT_UPDOWN, UDM_SETPOS32, 0,
                                    state->offered[static_cast<std::size_t>(index)].port);
            return TRUE;
        }
        if (LOWORD(first) == IDOK) {
            state->chosen = chosen_server(state->offered, host_text(dialog),
                                          number_in(dialog, CLIENT_JOIN_PORT, CLIENT_JOIN_PORT_UPDOWN, 1, 65535));
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(first) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

std::optional<Local_game_setup> ask_play_setup(HWND owner, HINSTANCE instance, const Local_game_setup& last,
                                               bool first_game)
{
    Play_state state{last, first_game};
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(CLIENT_PLAY_BOX), owner, play_procedure,
                        reinterpret_cast<LPARAM>(&state)) != IDOK)
        return std::nullopt;
    return state.setup;
}

std::optional<Server_address> ask_server(HWND owner, HINSTANCE instance, const std::vector<Server_address>& recent)
{
    Join_state state{recent, {}};
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(CLIENT_JOIN_BOX), owner, join_procedure,
                        reinterpret_cast<LPARAM>(&state)) != IDOK)
        return std::nullopt;
    return state.chosen;
}

}  // namespace hexmarch
