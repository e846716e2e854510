#include "common/windows_command_line.h"

namespace hexmarch {

std::string quoted_argument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    // Backslashes are literal except before a quote, where each pair gives
    // one: those before an inner quote, or before the closing one, double.
    std::string line = "\"";
    std::size_t backslashes = 0;
    for (const char each : argument) {
        if (each == '\\') {
            ++backslashes;
            continue;
        }
        if (each == '"')
            line.append(backslashes * 2 + 1, '\\');
        else
            line.append(backslashes, '\\');
        backslashes = 0;
        line += each;
    }
    line.append(backslashes * 2, '\\');
    return line + "\"";
}

std::string windows_command_line(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += quoted_argument(argument);
    }
    return line;
}

}  // namespace hexmarch
