#pragma once
// The one string a Windows program is started with (CreateProcessW takes no
// argument list): the arguments joined and quoted so that the C runtime's
// and CommandLineToArgvW's parsing gives each back as it was, spaces,
// quotes and backslashes included. No shell reads it. Pure; any thread, on
// any platform (so that the rules are tested everywhere).

#include <string>
#include <vector>

namespace hexmarch {

// One argument as it stands in the line.
std::string quoted_argument(const std::string& argument);
// The arguments (argv[0] first), each quoted as needed, with one space between.
std::string windows_command_line(const std::vector<std::string>& arguments);

}  // namespace hexmarch
