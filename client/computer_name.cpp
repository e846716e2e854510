#include "client/computer_name.h"

#include <unistd.h>

#include <cctype>

namespace hexmarch {

std::string announced_name(const std::string& system_name)
{
    std::string name = system_name.substr(0, 15);
    // The server reads the name as one word.
    for (char& c : name)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '-';
    if (name.empty())
        return "localhost";
    return name;
}

std::string computer_name()
{
    char buffer[256] = {};
    // The result is not examined: a failure leaves the buffer empty.
    (void)gethostname(buffer, sizeof buffer - 1);
    return announced_name(buffer);
}

}  // namespace hexmarch
