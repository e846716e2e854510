/*
 * Ties the panel's numbered controls to Qt widgets and passes reads and changes on to them.
 * bind_all must come first, since it fills in the widget that the other methods use. Most of them
 * cast it to the kind they need and do nothing, or return false or 0, if it is another kind.
 */
#include "server/qt/control.h"

#include "common/exception.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSpinBox>

namespace hexmarch {

void Control::bind_all(const std::vector<Control*>& controls, QWidget* dialog)
{
    for (Control* control : controls) {
        control->dialog = dialog;
        control->widget = dialog->findChild<QWidget*>(QString::number(control->id));
        if (control->widget == nullptr)
            HEXMARCH_THROW(Win_exception, "Could not obtain control handle");
    }
}

bool Control::is_checked() const
{
    auto* button = qobject_cast<QAbstractButton*>(widget);
    return button != nullptr && button->isChecked();
}

// Works on any kind of widget, but has no null check, so the control must be bound.
void Control::enable(bool on) { widget->setEnabled(on); }

void Control::set_check(bool on)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setChecked(on);
}

void Control::set_range(int low, int high)
{
    if (auto* spin_box = qobject_cast<QSpinBox*>(widget))
        spin_box->setRange(low, high);
}

// QSpinBox clamps the value to its range, so set_range has to come before this.
void Control::set_position(int value)
{
    if (auto* spin_box = qobject_cast<QSpinBox*>(widget))
        spin_box->setValue(value);
}

int Control::position() const
{
    auto* spin_box = qobject_cast<QSpinBox*>(widget);
    return spin_box != nullptr ? spin_box->value() : 0;
}

void Control::set_text(const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
}

}  // namespace hexmarch
