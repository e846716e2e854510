/*
 * Parses the program's words into a Command_line and answers those requests that need no window.
 * Parsing goes left to right and stops at the first malformed option; the host's words, help and
 * version are only gathered on the way. Rules that depend on several options are checked after the
 * loop, when all words are known. The caller then passes the result to answer_without_window,
 * which gives an exit status, or none when the program should run.
 */
#include "client/command_line.h"

#include "client/client.h"
#include "common/host_argument.h"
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
    // Returns a copy of result as filled so far, marked as a usage error; this also overrides a
    // help or version word seen earlier.
    auto refuse = [&result](std::string problem) {
        result.action = Command_line::Action::usage_error;
        result.problem = std::move(problem);
        return result;
    };
    bool help = false;
    bool version = false;
    std::string host;
    bool have_host = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--port" || word.starts_with("--port=")) {
            // "--port" has 6 characters, so a longer word here is the "--port=" form, whose value
            // starts at character 7. "--port=" alone counts as joined with an empty value.
            const bool joined = word.size() > 6;
            if (!joined && i + 1 >= argc)
                return refuse("--port needs a value: the server's port, a number from 1 to 65535");
            // The separate form takes the next word whatever it begins with, and ++i keeps the
            // loop from reading it again.
            const std::string_view value = joined ? word.substr(7) : std::string_view(argv[++i]);
            const auto number = port_number(value);
            if (!number)
                return refuse("--port '" + std::string(value) + "': a port is a number from 1 to 65535");
            result.port = *number;
            continue;
        }
        if (word == "--name" || word.starts_with("--name=")) {
            const bool joined = word.size() > 6;
            if (!joined && i + 1 >= argc)
                return refuse("--name needs a value: the name the other players see");
            // An empty name is not refused here; it leaves the field as if no name had been given.
            result.name = joined ? word.substr(7) : argv[++i];
            continue;
        }
        if (word == "--replay" || word.starts_with("--replay=")) {
            const bool joined = word.size() > 8;
            if (!joined && i + 1 >= argc)
                return refuse("--replay needs a value: the replay file to play");
            result.replay_file = joined ? word.substr(9) : argv[++i];
            // Both forms can bring an empty value, which must stop here: further on, an empty
            // replay_file means that no replay was asked for.
            if (result.replay_file.empty())
                return refuse("--replay needs a value: the replay file to play");
            continue;
        }
        if (word == "--watch") {
            result.watch = true;
            continue;
        }
        if (word.starts_with('-')) {
            if (word == "-h" || word == "--help")
                help = true;
            else if (word == "-v" || word == "--version")
                version = true;
            else
                return refuse("unrecognised option '" + std::string(word) + "'");
            continue;
        }
        // The blank depends on have_host, not on host being empty, so an empty first word still
        // counts as a host that was given.
        if (have_host)
            host += ' ';
        host += word;
        have_host = true;
    }
    // Help and version lift the rules on combining options, as nothing will be played.
    if (!result.replay_file.empty() && (have_host || result.watch) && !help && !version)
        return refuse("--replay plays a file: it takes no HOST and no --watch");
    if (result.watch && !have_host && !help && !version)
        return refuse("--watch needs a HOST: the server whose game to watch");
    if (have_host) {
        // A host that was given is checked even beside --help, so a bad one still ends as a usage
        // error.
        const Host_argument named = read_host_argument(host_of(host));
        if (!named.problem.empty())
            return refuse(named.problem);
        result.host = named.host;
        result.host_given = true;
    }
    if (help)
        result.action = Command_line::Action::help;
    else if (version)
        result.action = Command_line::Action::version;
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
        say("hexmarch: " + line.problem + "\n" + client_usage_text, true);
        return usage_error_status;
    case Command_line::Action::run:
        break;
    }
    // No status means that the caller should go on and run the program.
    return std::nullopt;
}

}  // namespace hexmarch
