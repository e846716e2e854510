#pragma once
// The server's control panel: the game options, Start, Stop and Exit, the
// player count and the game status. Enter presses Exit (the default
// button), Escape does nothing, P or the Pause key pauses and resumes a
// running game, closing the window exits.
//
// The widgets carry their control numbers as object names ("1000" is the
// player count, "1008" the number of bases, whose edit field is "1007").
// "1014", between the frames, tells who won the last game. While no game
// runs, a change of the player count raises the window over the players'
// windows. In the free space beside the dialog's own controls: the time
// limit ("time-limit", minutes, 0 for none, read at Start) under the check
// boxes, and a computer player's level ("bot-level") with "Add bot"
// ("add-bot") in the game status frame.

#include "server/qt/control.h"
#include "server/panel_controls.h"
#include "server/server_view.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace hexmarch {

class Computer_players;
class Server;

class Control_panel : public QDialog, public Server_view {
    Q_OBJECT
public:
    explicit Control_panel(Server& server, QWidget* parent = nullptr);

    // The dialog's opening: finds the controls, sets the defaults, then
    // starts the server's threads. False when the server could not open
    // (its error box has been shown and closed): the program ends.
    bool open_panel();
    void set_time_limit(int minutes);
    // Where "Add bot" starts computer players; without them it is disabled.
    void use_computer_players(Computer_players* computer_players);

    // Any thread: queued to the window's thread, never waited for.
    void show_player_count(int count) override;
    void show_side_out(int side) override;
    void show_winner(int side, const std::string& name, bool at_time_limit) override;

    // The dialog's commands, by control number (1 Exit, 1001 Start, 1002 Stop).
    void command(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void start();
    void stop();
    void exit_with_button();
    void exit_with(int result);
    void add_bot();

    Server& server;
    QLabel* player_count = nullptr;
    QSpinBox* time_limit = nullptr;
    QComboBox* bot_level = nullptr;
    QPushButton* add_bot_button = nullptr;
    Computer_players* bots = nullptr;
    bool exited = false;

    Panel_controls<Control> controls;
};

}  // namespace hexmarch
