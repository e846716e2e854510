// The control panel's texts fit their places in this system's fonts: every
// text control is wide and tall enough for its text, lies inside the dialog
// and its frame and overlaps no other, and the title has room in its bar.

#include "server/qt/control_panel.h"
#include "server/server.h"
#include "tests/support/server_fixture.h"
#include "tests/server_gui/test_application.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace hexmarch::testing {
namespace {

QString describe(const QWidget* widget)
{
    QString text = widget->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text += " \"" + label->text() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += " \"" + button->text() + "\"";
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget))
        text += " \"" + frame->title() + "\"";
    const QRect place = widget->geometry();
    return text + QString(" at %1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
}

// A spin box needs room for its digits, not the hint's wider default.
QSize needed_size(const QWidget* control)
{
    return qobject_cast<const QSpinBox*>(control) != nullptr ? control->minimumSizeHint() : control->sizeHint();
}

// Where a control paints: static texts from their top left, check boxes from
// the left about their middle, the rest over their whole place.
QRect painted(const QWidget* control)
{
    const QRect place = control->geometry();
    const QSize needed = needed_size(control);
    if (qobject_cast<const QLabel*>(control) != nullptr)
        return QRect(place.topLeft(), needed);
    if (qobject_cast<const QCheckBox*>(control) != nullptr)
        return QRect(QPoint(place.x(), place.y() + (place.height() - needed.height()) / 2), needed);
    return place;
}

void expect_texts_fit(const Control_panel& panel)
{
    std::vector<const QWidget*> controls;
    std::vector<const QGroupBox*> frames;
    for (const QWidget* widget : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (const auto* frame = qobject_cast<const QGroupBox*>(widget))
            frames.push_back(frame);
        else
            controls.push_back(widget);
    }
    ASSERT_EQ(frames.size(), 2u);
    // The dialog's three buttons, six texts, five check boxes and spin box;
    // ours: the time limit with its text, a level and Add bot.
    ASSERT_EQ(controls.size(), 19u);

    const QRect dialog = panel.rect();
    for (const QGroupBox* frame : frames) {
        SCOPED_TRACE(describe(frame).toStdString());
        EXPECT_GE(frame->width(), frame->minimumSizeHint().width());
        EXPECT_TRUE(dialog.contains(frame->geometry()));
    }
    for (const QWidget* control : controls) {
        SCOPED_TRACE(describe(control).toStdString());
        const QRect paints = painted(control);
        EXPECT_GE(control->width(), needed_size(control).width());
        EXPECT_GE(control->height(), needed_size(control).height());
        EXPECT_TRUE(dialog.contains(paints));
        // Inside a frame, clear of its line and title, or clear of every
        // frame (the buttons).
        int inside = 0;
        for (const QGroupBox* frame : frames) {
            const QRect inner = frame->geometry().adjusted(2, frame->fontMetrics().height(), -2, -2);
            if (inner.contains(paints)) {
                ++inside;
            } else {
                EXPECT_FALSE(frame->geometry().intersects(paints)) << describe(frame).toStdString();
            }
        }
        EXPECT_LE(inside, 1);
        for (const QWidget* other : controls) {
            if (other != control) {
                EXPECT_FALSE(painted(other).intersects(paints)) << describe(other).toStdString();
            }
        }
    }
    // The title, the window's icon and at least three buttons' room beside it.
    const QFontMetrics title_font(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    EXPECT_GE(panel.width(), title_font.horizontalAdvance(panel.windowTitle()) + 4 * title_font.height());
}

TEST(Control_panel_fit, TextsFitInEachFontOfThisSystem)
{
    QApplication& application = test_application();
    const QFont original = QApplication::font();
    QStringList families = QFontDatabase::families();
    families.prepend(original.family());
    for (const QString& family : families) {
        for (const int size : {9, 14}) {
            SCOPED_TRACE((family + " " + QString::number(size)).toStdString());
            QFont font(family);
            font.setPointSize(size);
            application.setFont(font);
            Seeded_random random;
            Server server{random, Server_settings{.port = 0, .run_update_loop = false}};
            Control_panel panel(server);
            expect_texts_fit(panel);
            // Both status words fit their place.
            auto* status = panel.findChild<QLabel*>("1003");
            ASSERT_NE(status, nullptr);
            status->setText("Running");
            EXPECT_GE(status->width(), status->sizeHint().width());
            // So does the longest winner's line, clear of everything else.
            auto* winner = panel.findChild<QLabel*>("1014");
            ASSERT_NE(winner, nullptr);
            for (const char* text : {"Magenta (WWWWWWWWWWWWWWW) won the last game",
                                     "Magenta (WWWWWWWWWWWWWWW) won at time limit"}) {
                winner->setText(text);
                expect_texts_fit(panel);
            }
        }
    }
    application.setFont(original);
}

}  // namespace
}  // namespace hexmarch::testing
