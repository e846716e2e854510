#pragma once
// The status line under the board: the player's colour and side, the
// server, the players, the game's state, the player's cells and troops, and
// the host's last message, as labels of the window's status bar. Window
// thread only.
//
// Object names for finding the labels: "colour", "side", "server",
// "players", "state", "cells", "troops", "said" (the host's last word), and
// "cell" at the right for the cell under the pointer. A part without text is
// hidden.

#include "client/game_status.h"

#include <QStatusBar>

#include <cstdint>

class QLabel;

namespace hexmarch {

class Status_line : public QStatusBar {
    Q_OBJECT

public:
    explicit Status_line(QWidget* parent = nullptr);

    void show_texts(const Status_texts& texts, std::int32_t own_side);
    void show_cell(const std::string& text);

private:
    QLabel* add_part(const char* name);

    QLabel* colour = nullptr;
    QLabel* side = nullptr;
    QLabel* server = nullptr;
    QLabel* players = nullptr;
    QLabel* state = nullptr;
    QLabel* cells = nullptr;
    QLabel* troops = nullptr;
    QLabel* said = nullptr;
    QLabel* cell = nullptr;
    std::int32_t colour_side = -1;  // the side the swatch shows
};

}  // namespace hexmarch
