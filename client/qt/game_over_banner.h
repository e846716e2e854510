#pragma once
// The game over, shown over the middle of the board picture until the next
// board arrives. It lets presses through to the board, so a player who is
// out or has lost keeps watching and the view keeps its input. Window
// thread only.

#include <QLabel>

#include <string>

namespace hexmarch {

class Game_over_banner : public QLabel {
    Q_OBJECT

public:
    explicit Game_over_banner(QWidget* board_view);

    // Shows the text centred over the board, or hides it when empty.
    void show_text(const std::string& text);
};

}  // namespace hexmarch
