#pragma once
// The main window's client area: the board picture at the top left, the
// rest in the window colour. Every press and typed character anywhere in it
// goes to the server as the player's command; every movement is remembered
// as the pointer.

#include <QWidget>

namespace hexmarch {

class Board_picture;
class Client;

class Board_view : public QWidget {
    Q_OBJECT

public:
    Board_view(Client& client, const Board_picture& picture, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A double click is the second press of two.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press(QMouseEvent* event);

    Client& client;
    const Board_picture& picture;
};

}  // namespace hexmarch
