#pragma once
// The main window's board: the board picture at the top left, scaled by the
// zoom (client/zoom.h), the rest in the window colour. Every press and typed
// character anywhere in it goes to the game's client as the player's
// command, at the board pixel under the pointer, so the server gets what an
// unzoomed window would send; every movement is remembered as the pointer
// and reported to on_hover. Without a client (no game) input goes nowhere.
// Window thread only.

#include "game/geometry.h"

#include <QWidget>

#include <functional>

namespace hexmarch {

class Board_picture;
class Client;

class Board_view : public QWidget {
    Q_OBJECT

public:
    Board_view(Client* client, const Board_picture& picture, QWidget* parent = nullptr);

    void set_client(Client* game) { client = game; }
    void set_picture(const Board_picture& shown) { picture = &shown; }
    // 100 to 300: the picture's pixels are drawn that many times larger.
    void set_zoom(int percent);
    int zoom() const { return zoom_percent; }
    // Board pixel under the pointer, for the window's cell description.
    std::function<void(Point)> on_hover;
    std::function<void()> on_resized;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A double click is the second press of two.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void press(QMouseEvent* event);
    Point board_point(QMouseEvent* event) const;

    Client* client;
    const Board_picture* picture;
    int zoom_percent = 100;
};

}  // namespace hexmarch
