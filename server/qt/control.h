#pragma once
// One control of the control panel that the program drives, found in its
// dialog by its number (the widget's object name, "1001" for Start).

#include <QString>
#include <QWidget>

#include <vector>

namespace hexmarch {

class Control {
public:
    explicit Control(int id) : id(id) {}

    // Finds every control of the list in the dialog, in the list's order;
    // throws Win_exception "Could not obtain control handle" for a missing one.
    static void bind_all(const std::vector<Control*>& controls, QWidget* dialog);

    bool is_checked() const;
    void enable(bool on);
    void set_check(bool on);
    void set_range(int low, int high);
    void set_position(int value);
    int position() const;
    void set_text(const QString& text);
    QWidget* handle() const { return widget; }

    const int id;

private:
    QWidget* dialog = nullptr;
    QWidget* widget = nullptr;
};

}  // namespace hexmarch
