/*
 * Builds the text of a failure in two layers: report() joins message, detail and location, and
 * box_text sets one plain sentence above it. The two derived constructors read the system's last
 * error as they run, so nothing that could change it may come between the failing call and the
 * construction.
 */
#include "common/exception.h"

#include "common/system.h"

#include <cerrno>
#include <utility>

namespace hexmarch {

Exception::Exception(std::string message) : message(std::move(message)) {}

std::string Exception::report() const
{
    std::string text = "Problem!\n\n" + message + "\n";
    if (!detail.empty())
        text += detail + "\n";
    if (line != 0)
        text += "\nError detected in module " + module + " at line number " + std::to_string(line) + "\n";
    return text;
}

std::string box_text(const Exception& error)
{
    std::string plain = error.plain;
    if (plain.empty()) {
        // The kind is found from the dynamic type, so the error must arrive by reference; one
        // copied into a plain Exception would get the general sentence.
        if (dynamic_cast<const Sock_exception*>(&error) != nullptr)
            plain = "A network connection failed; the lines below give the system's reason.";
        else if (dynamic_cast<const Win_exception*>(&error) != nullptr)
            plain = "The system refused what Hexmarch asked of it; the lines below give its reason.";
        else
            plain = "Hexmarch cannot go on with this; if it happens again, report the lines below.";
    }
    return plain + "\n\n" + error.report();
}

Sock_exception::Sock_exception(std::string message) : Exception(std::move(message))
{
    detail = "Socket error code: " + std::to_string(errno);
}

Win_exception::Win_exception(std::string message) : Exception(std::move(message))
{
    detail = system_error_text(last_system_error());
}

}  // namespace hexmarch
