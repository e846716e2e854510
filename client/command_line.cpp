#include "client/command_line.h"

namespace hexmarch {

Command_line parse_command_line(int argc, const char* const* argv)
{
    Command_line result;
    if (argc == 2) {
        const std::string only = argv[1];
        if (only == "--help") {
            result.action = Command_line::Action::help;
            return result;
        }
        if (only == "--version") {
            result.action = Command_line::Action::version;
            return result;
        }
    }
    std::string host;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            host += ' ';
        host += argv[i];
    }
    if (!host.empty())
        result.host = host;
    return result;
}

}  // namespace hexmarch
