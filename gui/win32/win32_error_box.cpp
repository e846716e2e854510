#include "gui/win32/win32_error_box.h"

#include "common/error_box.h"
#include "common/open_boxes.h"

#include <windows.h>

namespace hexmarch {
namespace {

Open_boxes& open_boxes()
{
    static Open_boxes boxes;
    return boxes;
}

}  // namespace

void install_win32_error_box(const char* caption)
{
    install_error_box(caption, [](const std::string& box_caption, const std::string& text) {
        if (!open_boxes().take_place(text)) {
            error_box_to_stderr(box_caption, text);
            return;
        }
        // Task-modal would disable the thread's windows; topmost keeps a box
        // from a worker thread from hiding behind the window.
        MessageBoxA(nullptr, text.c_str(), box_caption.c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
        open_boxes().give_place(text);
    });
}

}  // namespace hexmarch
