#pragma once
// The Game menu's dialogs: Play against the computer (opponents, their
// level, the game options, the speed), Join a game (host and port, the last
// servers offered) and the name dialog (the first start's welcome and
// Settings: the player's name, and the outline of held cells). What they
// hold is the toolkit-free data of client/local_game.h and
// client/window_choices.h. Window thread only.
//
// Object names for tests: "opponents", "level", "bases", "speed", each
// switch by its console word; "host", "port", "games", "refresh",
// "list-note", "open-new", "new-name"; "name", "name-note", "outline",
// "play-now".
//
// Join a game lists the games of the host given (client/game_choice.h),
// fetched on a thread of its own whenever the dialog opens or Refresh is
// pressed, so the window never waits on the network; a list that comes
// for a host no longer shown is dropped.

#include "client/game_choice.h"
#include "client/join_choice.h"
#include "client/local_game.h"
#include "client/window_choices.h"

#include <QDialog>

#include <array>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace hexmarch {

class Play_dialog : public QDialog {
    Q_OBJECT

public:
    // first_game: the easiest level is suggested, whatever was chosen last.
    Play_dialog(const Local_game_setup& last, bool first_game, QWidget* parent = nullptr);
    Local_game_setup setup() const;

private:
    QSpinBox* opponents = nullptr;
    QComboBox* level = nullptr;
    std::array<QCheckBox*, game_switches.size()> switches{};
    QSpinBox* bases = nullptr;
    QSpinBox* speed = nullptr;
};

class Join_dialog : public QDialog {
    Q_OBJECT

public:
    Join_dialog(const std::vector<Server_address>& recent, QWidget* parent = nullptr);
    Server_address server() const;
    Join_choice choice() const;
    // Fetches the list of the host shown (also on Refresh).
    void refresh();

private:
    void show_list(const Server_address& from, const Fetched_games& fetched);

    QComboBox* host = nullptr;
    QSpinBox* port = nullptr;
    QTreeWidget* games = nullptr;
    QLabel* note = nullptr;
    QCheckBox* open_new = nullptr;
    QLineEdit* new_name = nullptr;
    std::vector<Server_address> offered;
    std::vector<protocol::Game_entry> listed;
};

class Name_dialog : public QDialog {
    Q_OBJECT

public:
    enum class Purpose { first_start, settings };
    Name_dialog(Purpose purpose, const Window_choices& choices, QWidget* parent = nullptr);
    std::string name() const;
    bool outline() const;
    // First start: go on to a game against the computer.
    bool play_now() const;

private:
    void check_name();

    QLineEdit* name_field = nullptr;
    QLabel* note = nullptr;
    QCheckBox* outline_box = nullptr;
    QCheckBox* play_box = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

}  // namespace hexmarch
