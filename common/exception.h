#pragma once
// The system's three error types. Every failure is thrown by value as one of
// these and caught by reference to Exception at the outermost level of a
// thread, where its report() is shown in the error box.
//
// Throw with HEXMARCH_THROW(Type, "message"): it fills in module and line, so
// no throw site can forget them.

#include <cstdint>
#include <string>

namespace hexmarch {

class Exception {
public:
    explicit Exception(std::string message);
    virtual ~Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    // The text shown to the user: "Problem!", the message, the detail and,
    // when known, where the failure was detected.
    virtual std::string report() const;

    std::int32_t line = 0;  // 0: no location known
    std::string module;     // source file of the throw, relative to the tree
    std::string message;
    std::string detail;
    // What happened and what to do, in a line anyone can read ("Port 3333
    // is taken: ..."); set where the failure's meaning is known.
    std::string plain;
};

// What the error box shows for a failure: its plain line, or one for its
// kind, above its report.
std::string box_text(const Exception& error);

// A failed socket call; detail is "Socket error code: " and the errno value
// at the moment of construction, so build it straight after the failing call.
class Sock_exception : public Exception {
public:
    explicit Sock_exception(std::string message);
};

// A failed system call; detail is the system's text for the thread's last
// system error (errno, GetLastError on Windows), ending in a line break as
// the system's own messages do.
class Win_exception : public Exception {
public:
    explicit Win_exception(std::string message);
};

template <class E>
[[noreturn]] void throw_at(E error, const char* module, int line)
{
    error.module = module;
    error.line = line;
    throw error;
}

}  // namespace hexmarch

#define HEXMARCH_THROW(Type, message) ::hexmarch::throw_at(Type(message), __FILE__, __LINE__)
