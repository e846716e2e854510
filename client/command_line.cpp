#include "client/command_line.h"

#include <string_view>

namespace hexmarch {
namespace {

constexpr std::string_view link_scheme = "hexmarch://";

// "hexmarch://HOST" and "hexmarch://HOST/" name HOST; other text is the host.
std::string host_of(std::string text)
{
    if (text.starts_with(link_scheme)) {
        text.erase(0, link_scheme.size());
        if (text.ends_with('/'))
            text.pop_back();
    }
    return text;
}

}  // namespace

Command_line parse_command_line(int argc, const char* const* argv)
{
    Command_line result;
    bool help = false;
    bool version = false;
    std::string host;
    bool first_word = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.starts_with('-')) {
            if (word == "-h" || word == "--help") {
                help = true;
            } else if (word == "-v" || word == "--version") {
                version = true;
            } else {
                result.action = Command_line::Action::usage_error;
                result.bad_argument = word;
                return result;
            }
            continue;
        }
        if (!first_word)
            host += ' ';
        host += word;
        first_word = false;
    }
    if (help)
        result.action = Command_line::Action::help;
    else if (version)
        result.action = Command_line::Action::version;
    host = host_of(host);
    if (!host.empty())
        result.host = host;
    return result;
}

}  // namespace hexmarch
