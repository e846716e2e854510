/*
 * Prints the text on the standard stream that error picks, or shows a message box without one.
 */
#include "gui/win32/program_answer.h"

#include <windows.h>

#include <cstdio>

namespace hexmarch {

void give_answer(const char* caption, const std::string& text, bool error)
{
    const HANDLE output = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    // GetStdHandle gives null when there is no such handle and INVALID_HANDLE_VALUE when it fails.
    if (output != nullptr && output != INVALID_HANDLE_VALUE && GetFileType(output) != FILE_TYPE_UNKNOWN) {
        std::fputs(text.c_str(), error ? stderr : stdout);
        std::fflush(error ? stderr : stdout);
        return;
    }
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION) | MB_SETFOREGROUND);
}

}  // namespace hexmarch
