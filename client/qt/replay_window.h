#pragma once
// The window that plays a replay file: the board as the spectator saw it,
// the side panel, a row of controls under the board (Pause, the speed from
// x1 to x16, a slider to any moment, Score) and the status line with the
// replay's time and state. Its timer hands the real time that passed to the
// Replay_player (client/replay_player.h), which holds all the logic; this
// only shows it. Space pauses, Home and End go to the start and the end,
// + and - change the speed. Window thread only.
//
// Object names for finding the controls: "pause", "speed", "position",
// "score-button"; the status line's as in status_line.h.

#include "client/replay_player.h"
#include "client/qt/board_picture.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>

class QComboBox;
class QPushButton;
class QSlider;

namespace hexmarch {

class Board_view;
class Score_screen;
class Side_panel;
class Status_line;

class Replay_window : public QMainWindow {
    Q_OBJECT

public:
    Replay_window(std::string file_bytes, const std::string& file_name);
    ~Replay_window() override;

    Replay_player& player() { return *replay; }
    const Board_picture& picture() const { return *board_picture; }
    Status_line* status_line() const { return status; }
    Score_screen* score_screen() const { return score; }
    // Shows where the player is now (the timer's work, after each step).
    void refresh();
    void show_score();

private:
    void step();
    void seek_to(int slider_value);

    std::unique_ptr<Replay_player> replay;
    std::unique_ptr<Board_picture> board_picture;
    Board_view* board_view = nullptr;
    Side_panel* panel = nullptr;
    Status_line* status = nullptr;
    Score_screen* score = nullptr;
    QPushButton* pause_button = nullptr;
    QComboBox* speed_box = nullptr;
    QSlider* slider = nullptr;
    QTimer timer;
    QElapsedTimer since_step;
    std::string title;
    bool score_shown = false;
};

}  // namespace hexmarch
