#pragma once
// The one QApplication of test_client_gui, and an event pump that waits
// for a condition while the GUI thread goes on handling events.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>

namespace hexmarch::testing {

inline void ensure_application()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_client_gui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the test program
        // The window's remembered choices go to a folder of the test's own.
        static const QTemporaryDir settings;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    }
}

inline bool pump_until(const std::function<bool()>& ready, int timeout_ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Mouse and key events as the platform delivers them, sent into a widget.
inline void send_mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at,
                       Qt::KeyboardModifiers modifiers = {})
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void click(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {})
{
    send_mouse(widget, QEvent::MouseButtonPress, button, at, modifiers);
    send_mouse(widget, QEvent::MouseButtonRelease, button, at, modifiers);
}

inline void type(QWidget* widget, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

}  // namespace hexmarch::testing
