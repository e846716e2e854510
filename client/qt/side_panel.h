#pragma once
// The side panel beside the board, narrow enough for the window to fit a
// 1280-pixel screen: one entry per side in the game, its colour's swatch
// beside two lines, the side and its player's name ("White: Ann (you)",
// bold for the own side) and its figures ("12 cells, 400 troops, 1 base,
// out"). The rows are client/side_list.h's. Window thread only. Each
// entry's lines are named "side-N-name" and "side-N-figures".

#include "client/side_list.h"

#include <QWidget>

#include <vector>

class QGridLayout;

namespace hexmarch {

class Side_panel : public QWidget {
    Q_OBJECT

public:
    explicit Side_panel(QWidget* parent = nullptr);

    void show_rows(const std::vector<Side_row>& rows);
    const std::vector<Side_row>& rows() const { return shown; }

private:
    QGridLayout* grid = nullptr;
    std::vector<Side_row> shown;
    bool drawn = false;
};

}  // namespace hexmarch
