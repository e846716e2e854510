// The window programs' error box: shown by the GUI thread for every thread,
// never modal, and never piled up by a peer that fails the same way again.

#include "common/error_box.h"
#include "gui/qt_error_box.h"

#include "tests/server_gui/test_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Checks error_box() by calling it from worker threads or from the GUI thread and looking at the
// QMessageBox windows that become visible. The test's own thread is the GUI thread, so while
// workers wait for their boxes it must keep the event loop turning through spin_until(). The
// fixture installs the Qt error box before each test, and afterwards closes what is still open and
// installs an empty function in its place.
QApplication& application() { return hexmarch::testing::test_application(); }

std::vector<QMessageBox*> open_boxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

// Runs the event loop until done() or the time is up.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class Qt_error_box : public ::testing::Test {
protected:
    Qt_error_box()
    {
        application();
        hexmarch::install_qt_error_box(hexmarch::server_error_caption);
    }
    ~Qt_error_box() override
    {
        for (QMessageBox* box : open_boxes())
            box->done(QMessageBox::Ok);
        spin_until([] { return open_boxes().empty(); });
        hexmarch::install_error_box(hexmarch::server_error_caption, {});
    }
};

TEST_F(Qt_error_box, WorkerWaitsForItsBoxWhichShowsTheTextAsItStands)
{
    // Atomic because the worker writes it while the GUI thread reads it.
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        hexmarch::error_box("Problem!\n\n<b>100%</b> lost\n");
        returned = true;
    });
    ASSERT_TRUE(spin_until([] { return open_boxes().size() == 1; }));
    QMessageBox* box = open_boxes().front();
    EXPECT_EQ(box->windowTitle(), "Tidewar Server");
    // The tags are in the text because a message box left to detect the format could take them for
    // rich text and hide them.
    EXPECT_EQ(box->text(), "Problem!\n\n<b>100%</b> lost\n");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_FALSE(box->isModal());
    // Long enough for a worker that does not wait to get as far as setting returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned) << "the worker must wait until the box is closed";
    box->done(QMessageBox::Ok);
    EXPECT_TRUE(spin_until([&] { return returned.load(); }));
    worker.join();
}

TEST_F(Qt_error_box, TheSameFailureAgainAndAgainOpensOneBoxAndHoldsNoThread)
{
    constexpr int attempts = 40;
    std::atomic<int> returned{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < attempts; ++i)
        workers.emplace_back([&] {
            hexmarch::error_box("Unable to make connection to remote system\n");
            ++returned;
        });
    // All but the one whose box is open return without waiting for anybody.
    ASSERT_TRUE(spin_until([&] { return returned == attempts - 1; }));
    // Of 40 callers 39 have returned, so the one box still open belongs to the last, which closing
    // it releases.
    EXPECT_EQ(open_boxes().size(), 1u);
    open_boxes().front()->done(QMessageBox::Ok);
    EXPECT_TRUE(spin_until([&] { return returned == attempts; }));
    for (auto& worker : workers)
        worker.join();
}

TEST_F(Qt_error_box, OnlySoManyDifferentBoxesAreOpenAtOnce)
{
    constexpr int attempts = 30;
    std::atomic<int> returned{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < attempts; ++i)
        workers.emplace_back([&, i] {
            // The number makes each text different, so no call counts as a repeat of another.
            hexmarch::error_box("failure " + std::to_string(i));
            ++returned;
        });
    // With 30 callers and 16 boxes, 14 calls return at once. Both counts are awaited together
    // because they may be reached at different moments.
    ASSERT_TRUE(spin_until([&] { return returned == attempts - 16 && open_boxes().size() == 16; }));
    for (QMessageBox* box : open_boxes())
        box->done(QMessageBox::Ok);
    EXPECT_TRUE(spin_until([&] { return returned == attempts; }));
    for (auto& worker : workers)
        worker.join();
}

TEST_F(Qt_error_box, BoxOfTheGuiThreadWaitsButLeavesTheOtherWindowsWorking)
{
    bool checked = false;
    // A marker that is never dereferenced: the final nullptr can then come only from the timer's
    // reading.
    QWidget* modal_while_open = reinterpret_cast<QWidget*>(1);
    // Set before the call, since error_box() does not return until this timer has closed the box.
    QTimer::singleShot(100, [&] {
        modal_while_open = QApplication::activeModalWidget();
        ASSERT_EQ(open_boxes().size(), 1u);
        checked = true;
        open_boxes().front()->done(QMessageBox::Ok);
    });
    hexmarch::error_box("shown by the GUI thread");
    EXPECT_TRUE(checked);
    EXPECT_EQ(modal_while_open, nullptr);
}

}  // namespace
