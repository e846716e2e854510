#include "client/qt/board_view.h"

#include "client/client.h"
#include "client/input.h"
#include "client/qt/board_picture.h"
#include "client/zoom.h"
#include "common/outermost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace hexmarch {

Board_view::Board_view(Client* client, const Board_picture& picture, QWidget* parent)
    : QWidget(parent), client(client), picture(&picture)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Board_view::set_zoom(int percent)
{
    if (percent == zoom_percent)
        return;
    zoom_percent = percent;
    update();
}

QSize Board_view::sizeHint() const
{
    return {Board_picture::width, Board_picture::height};
}

QSize Board_view::minimumSizeHint() const
{
    // The whole board at its own size stays in view: zoom only enlarges it.
    return sizeHint();
}

bool Board_view::event(QEvent* event)
{
    // Tab is a typed character here, not a move to the next widget; a
    // window shortcut (zoom, menus) goes first.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void Board_view::paintEvent(QPaintEvent* event)
{
    run_guarded(Place::process_message, [&] {
        QPainter painter(this);
        const QRect exposed = event->rect();
        if (zoom_percent == least_zoom) {
            const QRect board_area(0, 0, Board_picture::width, Board_picture::height);
            const QRect on_board = exposed.intersected(board_area);
            if (!on_board.isEmpty())
                picture->paint(painter, on_board);
            const QRegion rest = QRegion(exposed).subtracted(QRegion(board_area));
            for (const QRect& part : rest)
                painter.fillRect(part, palette().window());
            return;
        }
        // Board pixel p fills the view from p * zoom / 100 on, as board_pixel reads it back.
        const Point end = view_pixel({Board_picture::width, Board_picture::height}, zoom_percent);
        const QRect board_area(0, 0, end.x, end.y);
        const QImage image = picture->snapshot();
        painter.drawImage(board_area, image);
        const QRegion rest = QRegion(exposed).subtracted(QRegion(board_area));
        for (const QRect& part : rest)
            painter.fillRect(part, palette().window());
    });
}

void Board_view::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (on_resized)
        on_resized();
}

Point Board_view::board_point(QMouseEvent* event) const
{
    const QPoint at = event->position().toPoint();
    return board_pixel({at.x(), at.y()}, zoom_percent);
}

void Board_view::mouseMoveEvent(QMouseEvent* event)
{
    run_guarded(Place::process_message, [&] {
        const Point at = board_point(event);
        if (client != nullptr)
            client->pointer_moved(at.x, at.y);
        if (on_hover)
            on_hover(at);
    });
}

void Board_view::mousePressEvent(QMouseEvent* event)
{
    press(event);
}

void Board_view::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event);
}

void Board_view::press(QMouseEvent* event)
{
    run_guarded(Place::process_message, [&] {
        if (client == nullptr)
            return;
        const Point at = board_point(event);
        const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
        if (event->button() == Qt::LeftButton)
            client->send_mouse(mouse_button_code(Mouse_button::left, shift), at.x, at.y);
        else if (event->button() == Qt::RightButton)
            client->send_mouse(mouse_button_code(Mouse_button::right, shift), at.x, at.y);
    });
}

void Board_view::keyPressEvent(QKeyEvent* event)
{
    run_guarded(Place::process_message, [&] {
        // Alt with a letter is a menu or window shortcut, not a typed
        // character (Ctrl with Alt is AltGr on some keyboards, which types).
        const Qt::KeyboardModifiers held = event->modifiers();
        if (held.testFlag(Qt::AltModifier) && !held.testFlag(Qt::ControlModifier))
            return;
        if (client == nullptr)
            return;
        // Keys that type nothing (Shift, arrows, F1) send nothing.
        for (const char32_t character : event->text().toUcs4())
            client->send_key(static_cast<std::uint32_t>(character));
    });
}

}  // namespace hexmarch
