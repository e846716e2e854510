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
// windows.

#include "server/qt/control.h"
#include "server/panel_controls.h"
#include "server/server_view.h"

#include <QDialog>

class QLabel;

namespace hexmarch {

class Server;

class Control_panel : public QDialog, public Server_view {
    Q_OBJECT
public:
    explicit Control_panel(Server& server, QWidget* parent = nullptr);

    // The dialog's opening: finds the controls, sets the defaults, then
    // starts the server's threads. False when the server could not open
    // (its error box has been shown and closed): the program ends.
    bool open_panel();

    // Any thread: queued to the window's thread, never waited for.
    void show_player_count(int count) override;
    void show_side_out(int side) override;
    void show_winner(int side, const std::string& name) override;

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

    Server& server;
    QLabel* player_count = nullptr;
    bool exited = false;

    Panel_controls<Control> controls;
};

}  // namespace hexmarch
