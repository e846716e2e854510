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

Sock_exception::Sock_exception(std::string message) : Exception(std::move(message))
{
    detail = "Socket error code: " + std::to_string(errno);
}

Win_exception::Win_exception(std::string message) : Exception(std::move(message))
{
    detail = system_error_text(last_system_error());
}

}  // namespace hexmarch
