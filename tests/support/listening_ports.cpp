/*
 * Reads the kernel's IPv4 and IPv6 TCP tables and collects the local ports of sockets in the
 * listening state.
 */
#include "tests/support/listening_ports.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace hexmarch::testing {

std::vector<std::int32_t> listening_ports()
{
    std::vector<std::int32_t> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // The local field is address:port in hexadecimal, so "0100007F:1F90" gives 8080. A
            // port listening in both tables appears twice.
            if (state == "0A")  // listening
                ports.push_back(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
        }
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

}  // namespace hexmarch::testing
