#pragma once
// The side panel beside the board: one row per side in the game (its
// colour, the player's name, cells, troops, bases, out or left), the own
// side marked "(you)" and in bold. The rows are client/side_list.h's.
// Window thread only. Each row's labels are named "side-N-name",
// "side-N-cells", "side-N-troops", "side-N-bases", "side-N-state".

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
