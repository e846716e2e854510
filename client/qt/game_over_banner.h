#pragma once
// The game over, shown at the top of the board picture until the next
// board arrives, clear of the middle where the fighting was. It lets presses through to the board, so a player who is
// out or has lost keeps watching and the view keeps its input. Window
// thread only.

#include <QLabel>

#include <string>

namespace hexmarch {

class Game_over_banner : public QLabel {
    Q_OBJECT

public:
    explicit Game_over_banner(QWidget* board_view);

    // Shows the text across the top of the board, or hides it when empty.
    void show_text(const std::string& text);
    // The board's zoom, for its place.
    void place(int zoom_percent);

private:
    int zoom = 100;
};

}  // namespace hexmarch
