#include "client/computer_name.h"

#include "common/system.h"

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
    // A name the system cannot tell is empty, and announced as localhost.
    return announced_name(system_computer_name());
}

}  // namespace hexmarch
