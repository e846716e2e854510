#include "client/qt/board_view.h"

#include "client/client.h"
#include "client/input.h"
#include "client/qt/board_picture.h"
#include "common/outermost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace hexmarch {

Board_view::Board_view(Client& client, const Board_picture& picture, QWidget* parent)
    : QWidget(parent), client(client), picture(picture)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize Board_view::sizeHint() const
{
    return {Board_picture::width, Board_picture::height};
}

bool Board_view::event(QEvent* event)
{
    // Tab is a typed character here, not a move to the next widget.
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
        const QRect board_area(0, 0, Board_picture::width, Board_picture::height);
        const QRect exposed = event->rect();
        const QRect on_board = exposed.intersected(board_area);
        if (!on_board.isEmpty())
            picture.paint(painter, on_board);
        const QRegion rest = QRegion(exposed).subtracted(QRegion(board_area));
        for (const QRect& part : rest)
            painter.fillRect(part, palette().window());
    });
}

void Board_view::mouseMoveEvent(QMouseEvent* event)
{
    run_guarded(Place::process_message, [&] {
        const QPoint at = event->position().toPoint();
        client.pointer_moved(at.x(), at.y());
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
        const QPoint at = event->position().toPoint();
        const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
        if (event->button() == Qt::LeftButton)
            client.send_mouse(mouse_button_code(Mouse_button::left, shift), at.x(), at.y());
        else if (event->button() == Qt::RightButton)
            client.send_mouse(mouse_button_code(Mouse_button::right, shift), at.x(), at.y());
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
        // Keys that type nothing (Shift, arrows, F1) send nothing.
        for (const char32_t character : event->text().toUcs4())
            client.send_key(static_cast<std::uint32_t>(character));
    });
}

}  // namespace hexmarch
