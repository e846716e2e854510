#pragma once
// One control of the control panel that the program drives, found in its
// dialog by its number. Used by the dialog's thread only.

#include <windows.h>

#include <string>
#include <vector>

namespace hexmarch {

class Control {
public:
    explicit Control(int id) : id(id) {}

    // Finds every control of the list in the dialog, in the list's order;
    // throws Win_exception "Could not obtain control handle" for a missing one.
    static void bind_all(const std::vector<Control*>& controls, HWND dialog);

    bool is_checked() const;
    void enable(bool on);
    void set_check(bool on);
    void set_range(int low, int high);
    void set_position(int value);
    int position() const;
    void set_text(const std::string& text);
    HWND handle() const { return window; }

    const int id;

private:
    HWND dialog = nullptr;
    HWND window = nullptr;
};

}  // namespace hexmarch
