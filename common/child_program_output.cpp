// What Child_program gathered from the program, the same on every platform;
// drain() and running() are the platform's.
#include "common/child_program.h"

namespace hexmarch {

std::vector<std::string> Child_program::output_lines()
{
    drain();
    std::vector<std::string> lines;
    for (auto end = output_pending.find('\n'); end != std::string::npos; end = output_pending.find('\n')) {
        std::string line = output_pending.substr(0, end);
        // A Windows program's line ends in CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        output_pending.erase(0, end + 1);
    }
    return lines;
}

std::string Child_program::error_output()
{
    drain();
    return error_text;
}

std::optional<int> Child_program::exit_status()
{
    running();
    return status;
}

}  // namespace hexmarch
