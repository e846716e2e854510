#pragma once
// The server's host as a command line names it, for the window and the
// computer player alike: a name, an IPv4 address, or an IPv6 address, bare
// ("::1") or in brackets ("[::1]", as links and most programs write it).
// An empty host, brackets around anything but an IPv6 address, or a port
// after them are refused with what is wrong. Pure; any thread.

#include <string>
#include <string_view>

namespace hexmarch {

struct Host_argument {
    std::string host;     // what to connect to, brackets taken off
    std::string problem;  // empty when the host is usable, else what is wrong
};

Host_argument read_host_argument(std::string_view text);

}  // namespace hexmarch
