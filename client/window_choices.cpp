#include "client/window_choices.h"

#include "protocol/words.h"

#include <algorithm>

namespace hexmarch {

void remember_server(std::vector<Server_address>& servers, const Server_address& server)
{
    std::erase(servers, server);
    servers.insert(servers.begin(), server);
    if (servers.size() > servers_remembered)
        servers.resize(servers_remembered);
}

std::string server_text(const Server_address& server)
{
    if (server.port == protocol::game_port)
        return server.host;
    // An IPv6 address is bracketed so that its colons do not read as the port's.
    const bool brackets = server.host.find(':') != std::string::npos;
    return (brackets ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

Server_address chosen_server(const std::vector<Server_address>& offered, const std::string& text, std::int32_t port)
{
    const auto first = text.find_first_not_of(" \t");
    const std::string host = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    for (const Server_address& server : offered)
        if (server_text(server) == host)
            return {server.host, port};
    return {host.empty() ? std::string("localhost") : host, port};
}

}  // namespace hexmarch
