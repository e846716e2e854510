#pragma once
// The score screen when a game is over: the winner, the game's length, the
// player's best moment, and each side's cells over time as a chart. A
// window of its own over the main window, closed by Close or Escape; the
// board stays usable behind it. Window thread only. Object names: "winner",
// "length", "best", "chart".

#include "client/score.h"

#include <QDialog>

class QLabel;

namespace hexmarch {

class Score_chart : public QWidget {
    Q_OBJECT

public:
    explicit Score_chart(QWidget* parent = nullptr);
    void show_history(const std::vector<Score_sample>& samples, const std::vector<std::int32_t>& sides);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Score_sample> samples;
    std::vector<std::int32_t> sides;
};

class Score_screen : public QDialog {
    Q_OBJECT

public:
    explicit Score_screen(QWidget* parent = nullptr);
    void show_score(const Score_summary& summary, const Score_history& history);

private:
    QLabel* winner = nullptr;
    QLabel* length = nullptr;
    QLabel* best = nullptr;
    Score_chart* chart = nullptr;
};

}  // namespace hexmarch
