#include "client/command_line.h"

#include "client/client.h"
#include "common/port_number.h"

#include <cstdio>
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
    result.port = game_port;
    bool help = false;
    bool version = false;
    std::string host;
    bool first_word = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--port" || word.starts_with("--port=")) {
            const bool joined = word.size() > 6;
            const std::string_view value = joined ? word.substr(7) : i + 1 < argc ? argv[++i] : "";
            const auto number = port_number(value);
            if (!number) {
                result.action = Command_line::Action::usage_error;
                result.bad_argument = joined || value.empty() ? word : value;
                return result;
            }
            result.port = *number;
            continue;
        }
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

void print_answer(const std::string& text, bool error)
{
    std::fputs(text.c_str(), error ? stderr : stdout);
}

std::optional<int> answer_without_window(const Command_line& line, const Answer_output& say)
{
    switch (line.action) {
    case Command_line::Action::help:
        say(client_usage_text, false);
        return 0;
    case Command_line::Action::version:
        say(client_version_text, false);
        return 0;
    case Command_line::Action::usage_error:
        say("hexmarch: unrecognised option '" + line.bad_argument + "'\n" + client_usage_text, true);
        return usage_error_status;
    case Command_line::Action::run:
        break;
    }
    return std::nullopt;
}

}  // namespace hexmarch
