/*
 * Runs three modal dialogs and hands back what was entered, or nothing when they are cancelled. An
 * asking function keeps the state on its own stack and passes its address through DialogBoxParamA;
 * the dialog procedure stores it in DWLP_USER and writes the answer there on OK. The join dialog
 * also fetches a host's games: refresh_list starts a detached thread, which puts its result in a
 * shared List_fetch and posts list_message, and show_list then fills the list view. Apart from
 * that fetch, the thread holds nothing of the dialog but its window handle.
 */
#include "client/win32/game_dialogs.h"

#include "client/win32/client_ids.h"
#include "client/win32/dialog_place.h"
#include "protocol/player_name.h"
#include "protocol/words.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace hexmarch {
namespace {

// The range goes in before the value, because an up-down control pulls a position outside its
// current range to the nearest end.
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
    // Read as unsigned, so a minus sign or other text leaves read FALSE and the arrows' position
    // is used instead.
    int value = static_cast<int>(GetDlgItemInt(dialog, field, &read, FALSE));
    if (!read)
        value = static_cast<int>(SendDlgItemMessageA(dialog, updown, UDM_GETPOS32, 0, 0));
    // For a port, with the range 1 to 65535, a typed 70000 comes back as 65535 and a typed 0 as 1.
    return std::clamp(value, low, high);
}

// A copy of the last setup, so the caller's own stays as it was whatever is done in the dialog.
struct Play_state {
    Local_game_setup setup;
    bool first_game = false;
};

// The state's address arrives with WM_INITDIALOG. Messages sent before that, such as the one
// setting the font, find a null pointer and get the default handling.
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
        // Added in the order of computer_levels, and OK reads the choice back as an index into it,
        // so the combo box must not sort its entries.
        for (const Computer_level& each : computer_levels)
            SendMessageA(level, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>((std::string(each.name) + ": " + each.description).c_str()));
        // A first game changes the preselected entry alone; setup.level keeps its value until OK
        // reads the list.
        SendMessageA(level, CB_SETCURSEL, state->first_game ? 0 : static_cast<WPARAM>(setup.level), 0);
        SetDlgItemTextA(dialog, CLIENT_PLAY_FIRST_NOTE,
                        state->first_game ? "Your first game: Beginner is the easiest to learn against." : "");
        for (std::size_t i = 0; i < game_switches.size(); ++i) {
            // Switch i is the control numbered CLIENT_PLAY_SWITCH + i, so the resource has to
            // number these boxes in one run, in the order of game_switches. OK reads them back by
            // the same sum.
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
            // With nothing selected the combo box answers CB_ERR, which is -1; that, like an index
            // past the table, becomes level 0.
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

// One fetch of a host's list: filled on its thread, taken on the dialog's.
struct List_fetch {
    // Set before the thread starts and not written again, so it is read without the lock.
    // show_list compares it with the server the fields show by then.
    Server_address from;
    // Guards fetched, which the two threads share.
    std::mutex lock;
    // Empty until the fetch has ended, whether it succeeded or not.
    std::optional<Fetched_games> fetched;
};

// The fetch's thread tells the dialog its list is in.
constexpr UINT list_message = WM_APP + 40;

struct Join_state {
    // Refers to the vector given to ask_join, which outlives the modal call.
    const std::vector<Server_address>& offered;
    Join_choice chosen;
    // Entry i is row i of the list view; OK hands both the row and this list to join_choice.
    std::vector<protocol::Game_entry> listed;
    // The latest fetch alone. An earlier one that is replaced here stays alive through its
    // thread's own pointer until that thread ends.
    std::shared_ptr<List_fetch> pending;
};

// Text beyond 511 characters is cut, as the last byte is kept for the closing null.
std::string item_text(HWND dialog, int id)
{
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Read from the fields anew at each call, so that starting a fetch, checking its answer and OK go
// by the same rule.
Server_address server_shown(HWND dialog, const Join_state& state)
{
    return chosen_server(state.offered, item_text(dialog, CLIENT_JOIN_HOST),
                         number_in(dialog, CLIENT_JOIN_PORT, CLIENT_JOIN_PORT_UPDOWN, 1, 65535));
}

void refresh_list(HWND dialog, Join_state& state)
{
    auto fetch = std::make_shared<List_fetch>();
    // The controls are read here, on the window's thread; the new thread gets the finished address
    // and touches no control.
    fetch->from = server_shown(dialog, state);
    state.pending = fetch;
    SetDlgItemTextA(dialog, CLIENT_JOIN_NOTE, asking_note(fetch->from).c_str());
    // Left to end by itself, within the list's limit: a dialog closed
    // meanwhile never waits for it, and its message then goes nowhere.
    std::thread([fetch, dialog] {
        Fetched_games fetched = fetch_games(fetch->from.host, fetch->from.port);
        {
            const std::lock_guard guard(fetch->lock);
            fetch->fetched = std::move(fetched);
        }
        // Posted after the result is stored and the lock released, so the dialog finds the list in
        // place when the message arrives.
        PostMessageA(dialog, list_message, 0, 0);
    }).detach();
}

// Takes the result of the latest fetch, if it is in, and shows it. Messages of replaced fetches
// end early here: either pending is already gone or its result has not come yet.
void show_list(HWND dialog, Join_state& state)
{
    if (!state.pending)
        return;
    std::optional<Fetched_games> fetched;
    {
        const std::lock_guard guard(state.pending->lock);
        fetched = state.pending->fetched;
    }
    // An earlier fetch's message, the latest still on its way.
    if (!fetched)
        return;
    // Copied out first, since the reset may free the List_fetch that holds it.
    const Server_address from = state.pending->from;
    state.pending.reset();
    if (server_shown(dialog, state) != from)
        return;
    HWND games = GetDlgItem(dialog, CLIENT_JOIN_GAMES);
    // Rows and listed are emptied before the outcome is looked at, so a failed fetch leaves its
    // note and no games from an earlier list.
    SendMessageA(games, LVM_DELETEALLITEMS, 0, 0);
    state.listed.clear();
    SetDlgItemTextA(dialog, CLIENT_JOIN_NOTE, list_note(from, *fetched).c_str());
    if (!fetched->ok)
        return;
    state.listed = fetched->list.games;
    for (std::size_t row = 0; row < state.listed.size(); ++row) {
        Game_row texts = game_row(state.listed[row]);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.pszText = texts[0].data();
        SendMessageA(games, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        // Inserting the item sets column 0; the further columns can be set only once the row
        // exists.
        for (std::size_t column = 1; column < texts.size(); ++column) {
            item.iSubItem = static_cast<int>(column);
            item.pszText = texts[column].data();
            SendMessageA(games, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        }
    }
    // Selects the first game, so that OK has a row to take without a click in the list. The row is
    // the message's first parameter, here 0.
    if (!state.listed.empty()) {
        LVITEMA first{};
        first.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        first.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(games, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
    }
}

void set_up_columns(HWND dialog)
{
    HWND games = GetDlgItem(dialog, CLIENT_JOIN_GAMES);
    SendMessageA(games, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // In dialog units, so they scale with the dialog's font.
    constexpr std::array<int, game_columns.size()> widths{24, 56, 32, 32, 32, 32, 80};
    for (std::size_t column = 0; column < game_columns.size(); ++column) {
        // MapDialogRect turns dialog units into pixels: with a font whose horizontal base unit is
        // 6 pixels, a width of 56 becomes 56 * 6 / 4 = 84.
        RECT span{0, 0, widths[column], 0};
        MapDialogRect(dialog, &span);
        std::string title = game_columns[column];
        LVCOLUMNA entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH;
        entry.cx = span.right;
        entry.pszText = title.data();
        SendMessageA(games, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&entry));
    }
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
        // Selecting an entry by message sends no CBN_SELCHANGE, so the first server's port is set
        // here too.
        set_range(dialog, CLIENT_JOIN_PORT_UPDOWN, 1, 65535,
                  state->offered.empty() ? protocol::game_port : state->offered.front().port);
        SendDlgItemMessageA(dialog, CLIENT_JOIN_NEW_NAME, EM_LIMITTEXT, protocol::longest_name, 0);
        set_up_columns(dialog);
        centre_on_owner(dialog);
        // Comes after the host and port are filled in, because the fetch takes its server from
        // those fields.
        refresh_list(dialog, *state);
        return TRUE;
    }
    case list_message:
        show_list(dialog, *state);
        return TRUE;
    case WM_COMMAND:
        // A remembered server brings its port.
        if (LOWORD(first) == CLIENT_JOIN_HOST && HIWORD(first) == CBN_SELCHANGE) {
            const auto index = SendDlgItemMessageA(dialog, CLIENT_JOIN_HOST, CB_GETCURSEL, 0, 0);
            // The index fits offered because the entries were added in its order; -1, for no
            // selection, is passed over.
            if (index >= 0 && static_cast<std::size_t>(index) < state->offered.size())
                SendDlgItemMessageA(dialog, CLIENT_JOIN_PORT_UPDOWN, UDM_SETPOS32, 0,
                                    state->offered[static_cast<std::size_t>(index)].port);
            return TRUE;
        }
        if (LOWORD(first) == CLIENT_JOIN_REFRESH) {
            refresh_list(dialog, *state);
            return TRUE;
        }
        if (LOWORD(first) == IDOK) {
            // The search starts before the first row; with none selected the answer is -1, and
            // join_choice receives that as the row.
            const auto row = SendDlgItemMessageA(dialog, CLIENT_JOIN_GAMES, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                 LVNI_SELECTED);
            state->chosen = join_choice(server_shown(dialog, *state), state->listed, static_cast<int>(row),
                                        IsDlgButtonChecked(dialog, CLIENT_JOIN_OPEN_NEW) == BST_CHECKED,
                                        item_text(dialog, CLIENT_JOIN_NEW_NAME));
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

// DWLP_USER holds the address of ask_password's string, which is written on OK alone.
INT_PTR CALLBACK password_procedure(HWND dialog, UINT message, WPARAM first, LPARAM second)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, DWLP_USER, second);
    auto* secret = reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (secret == nullptr)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        centre_on_owner(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(first) == IDOK) {
            *secret = item_text(dialog, CLIENT_PASSWORD_TEXT);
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
    // May live on the stack, since DialogBoxParamA returns only after the dialog has closed. A
    // dialog that could not be opened gives -1, which is not IDOK and so counts as cancelled.
    Play_state state{last, first_game};
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(CLIENT_PLAY_BOX), owner, play_procedure,
                        reinterpret_cast<LPARAM>(&state)) != IDOK)
        return std::nullopt;
    return state.setup;
}

std::optional<Join_choice> ask_join(HWND owner, HINSTANCE instance, const std::vector<Server_address>& recent)
{
    Join_state state{recent, {}, {}, {}};
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(CLIENT_JOIN_BOX), owner, join_procedure,
                        reinterpret_cast<LPARAM>(&state)) != IDOK)
        return std::nullopt;
    return state.chosen;
}

std::optional<std::string> ask_password(HWND owner, HINSTANCE instance)
{
    std::string secret;
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(CLIENT_PASSWORD_BOX), owner, password_procedure,
                        reinterpret_cast<LPARAM>(&secret)) != IDOK)
        return std::nullopt;
    return secret;
}

}  // namespace hexmarch
