/*
 * Gives the system's error number, error text and computer name one interface, with a Windows and
 * a POSIX body for each, and formats UTC times. The error number belongs to the calling thread and
 * later system calls may overwrite it, so read it straight after the failure. The shared functions
 * at the end work on either platform, system_error_reason by trimming what system_error_text
 * returns.
 */
#include "common/system.h"

#include <cstdio>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace hexmarch {

#ifdef _WIN32

int last_system_error() { return static_cast<int>(GetLastError()); }

void set_last_system_error(int code) { SetLastError(static_cast<DWORD>(code)); }

std::string system_error_text(int code)
{
    char* text = nullptr;
    // With the allocate flag the system reserves the buffer and stores its address in text, hence
    // the cast of a pointer to a pointer; LocalFree must release it after the copy.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                        static_cast<DWORD>(code), 0x0400, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result;
    if (length != 0 && text != nullptr)
        result.assign(text, length);
    LocalFree(text);
    // A number the system has no text for still says which it was.
    if (result.empty())
        result = "System error " + std::to_string(code) + "\r\n";
    return result;
}

std::string system_computer_name()
{
    char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof buffer;
    if (!GetComputerNameA(buffer, &size))
        return "";
    // On success size holds the name's length without the terminating zero.
    return std::string(buffer, size);
}

#else

int last_system_error() { return errno; }

void set_last_system_error(int code) { errno = code; }

std::string system_error_text(int code)
{
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text) + "\n";
}

std::string system_computer_name()
{
    // Zeroed, with the last byte withheld from gethostname, so a name cut short still ends in a
    // zero.
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return "";
    return buffer;
}

#endif

std::string utc_time_text(std::chrono::system_clock::time_point time)
{
    const auto since = time.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // Only the part below a second: 1500 ms after the epoch gives seconds 1 and milliseconds 500,
    // written as 1970-01-01T00:00:01.500Z.
    const long milliseconds = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &seconds);
#else
    gmtime_r(&seconds, &parts);
#endif
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds);
    return text;
}

std::string system_error_reason(int code)
{
    std::string reason = system_error_text(code);
    // A loop, since Windows texts end in two characters, "\r\n", and POSIX ones in a single "\n".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    return reason;
}

}  // namespace hexmarch
