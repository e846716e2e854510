/*
 * A label laid over the board view, hidden until it gets a text and centred on the zoomed picture
 * rather than on the whole view. The last zoom is kept, so a text that arrives later still lands
 * in the right place.
 */
#include "client/qt/game_over_banner.h"

#include "client/qt/board_picture.h"

namespace hexmarch {

Game_over_banner::Game_over_banner(QWidget* board_view) : QLabel(board_view)
{
    setObjectName("game-over");
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0, 0, 0, 190));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    setFont(large);
    setMargin(12);
    hide();
}

void Game_over_banner::show_text(const std::string& text)
{
    if (text.empty()) {
        hide();
        return;
    }
    const QString shown = QString::fromStdString(text);
    if (shown != this->text() || !isVisible()) {
        setText(shown);
        // Sized before place, which centres the label by its width.
        adjustSize();
        place(zoom);
        show();
    }
}

void Game_over_banner::place(int zoom_percent)
{
    zoom = zoom_percent;
    const int across = Board_picture::width * zoom / 100;
    // At zoom 200 the picture is 997 * 200 / 100 = 1994 pixels wide, so a banner 400 wide starts
    // at 797.
    move((across - width()) / 2, 8);
}

}  // namespace hexmarch
