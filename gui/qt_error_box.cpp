#include "gui/qt_error_box.h"

#include "common/error_box.h"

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
#include <mutex>
#include <set>

namespace hexmarch {
namespace {

// Once the event loop has ended no queued box would ever be shown, so
// workers must not wait for one.
std::atomic<bool> event_loop_ended{false};

// A peer that fails the same way again and again must not pile up boxes (and
// with them threads waiting for the operator): a text already on screen is
// not shown twice, and only so many boxes are open at once. What is not
// shown goes to standard error.
constexpr std::size_t most_open_boxes = 16;
std::mutex open_lock;
std::multiset<std::string> open_texts;

bool take_place(const std::string& text)
{
    std::lock_guard guard(open_lock);
    if (open_texts.count(text) != 0 || open_texts.size() >= most_open_boxes)
        return false;
    open_texts.insert(text);
    return true;
}

void give_place(const std::string& text)
{
    std::lock_guard guard(open_lock);
    const auto found = open_texts.find(text);
    if (found != open_texts.end())
        open_texts.erase(found);
}

void write_to_stderr(const std::string& caption, const std::string& text)
{
    const std::string whole = caption + ": " + text + (text.empty() || text.back() != '\n' ? "\n" : "");
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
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
        if (!qApp || event_loop_ended || !take_place(text)) {
            write_to_stderr(box_caption, text);
            return;
        }
        if (QThread::currentThread() == qApp->thread())
            show_on_gui_thread(box_caption, text);
        else
            show_from_worker(box_caption, text);
        give_place(text);
    });
}

}  // namespace hexmarch
