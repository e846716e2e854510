#pragma once
// The system services the core needs besides sockets, with the platform's
// own calls behind them: the calling thread's last system error (errno, on
// Windows GetLastError) and its text, and the computer's name. Any thread.

#include <chrono>
#include <string>

namespace hexmarch {

// What the last failed system call of the calling thread left.
int last_system_error();
// Sets it, as a failed call would (for tests and for code that must keep a
// failure's number across calls of its own).
void set_last_system_error(int code);

// The system's message text for a number of last_system_error, ending in a
// line break as the system's own messages do (strerror, FormatMessageA).
std::string system_error_text(int code);
// The same without its line break, to stand inside a line of one's own.
std::string system_error_reason(int code);

// The computer's name as the system has it (gethostname, GetComputerNameA);
// empty when the system cannot tell.
std::string system_computer_name();

// The time in UTC as ISO 8601 to the millisecond: "2026-12-25T15:40:01.123Z".
std::string utc_time_text(std::chrono::system_clock::time_point time);

}  // namespace hexmarch
