#include "gui/qt_error_box.h"

#include "common/error_box.h"
#include "common/open_boxes.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

namespace hexmarch {
namespace {

// Once the event loop has ended no queued box would ever be shown, so
// workers must not wait for one.
std::atomic<bool> event_loop_ended{false};

// One per program: the texts on screen now.
Open_boxes& open_boxes()
{
    static Open_boxes boxes;
    return boxes;
}

QMessageBox* make_box(const std::string& caption, const std::string& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromStdString(caption),
                                QString::fromStdString(text), QMessageBox::Ok);
    // The text is shown as it stands, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // No owner and not modal: the other windows go on taking input.
    box->setWindowModality(Qt::NonModal);
    return box;
}

void show_on_gui_thread(const std::string& caption, const std::string& text)
{
    // Not exec(), which would make the box modal: a loop of its own returns
    // when the box is closed, while every window keeps working.
    std::unique_ptr<QMessageBox> box(make_box(caption, text));
    QEventLoop until_closed;
    QObject::connect(box.get(), &QMessageBox::finished, &until_closed, &QEventLoop::quit);
    box->show();
    box->raise();
    until_closed.exec();
}

void show_from_worker(const std::string& caption, const std::string& text)
{
    auto closed = std::make_shared<std::promise<void>>();
    auto future = closed->get_future();
    QMetaObject::invokeMethod(
        qApp,
        [caption, text, closed] {
            // open(), not a loop: boxes of several threads stay independent
            // instead of nesting inside each other.
            QMessageBox* box = make_box(caption, text);
            box->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(box, &QMessageBox::finished, [closed] { closed->set_value(); });
            box->show();
            box->raise();
        },
        Qt::QueuedConnection);
    while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (event_loop_ended)
            return;
}

}  // namespace

void install_qt_error_box(const char* caption)
{
    event_loop_ended = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { event_loop_ended = true; });
    install_error_box(caption, [](const std::string& box_caption, const std::string& text) {
        if (!qApp || event_loop_ended || !open_boxes().take_place(text)) {
            error_box_to_stderr(box_caption, text);
            return;
        }
        if (QThread::currentThread() == qApp->thread())
            show_on_gui_thread(box_caption, text);
        else
            show_from_worker(box_caption, text);
        open_boxes().give_place(text);
    });
}

}  // namespace hexmarch
