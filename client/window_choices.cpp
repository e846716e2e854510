/*
 * Turns the window's choices into named texts and back, and looks after the list of recent
 * servers. choice_texts and choices_from_texts must agree on each key and its form, since a store
 * carries only the texts between them. The reading side takes its fallbacks from a default
 * Window_choices, so incomplete texts still give a full set of choices. The server functions share
 * one list: one orders it, one makes the shown text of an entry, one finds the entry again from
 * that text.
 */
#include "client/window_choices.h"

#include "client/zoom.h"
#include "protocol/words.h"

#include <algorithm>
#include <charconv>

namespace hexmarch {
namespace {

std::string flag(bool on) { return on ? "true" : "false"; }

// The kept text's number brought into the range; fallback when there is
// no number.
int number(const Choice_texts& texts, const std::string& key, int low, int high, int fallback)
{
    // The whole text must be a number that fits an int; only then is it clamped. With the zoom's
    // range of 100 to 300, "500" gives 300, while "150%" and "99999999999" give the fallback.
    const auto found = texts.find(key);
    if (found == texts.end())
        return fallback;
    const std::string& text = found->second;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? std::clamp(value, low, high) : fallback;
}

bool switch_of(const Choice_texts& texts, const std::string& key, bool fallback)
{
    const auto found = texts.find(key);
    // Only the exact words count: "True" or "1" gives the fallback.
    if (found == texts.end() || (found->second != "true" && found->second != "false"))
        return fallback;
    return found->second == "true";
}

std::string server_key(std::size_t index, const char* part)
{
    // Entries count from 1 in the keys: index 0 with "host" gives "servers/1/host".
    return "servers/" + std::to_string(index + 1) + "/" + part;
}

}  // namespace

Choice_texts choice_texts(const Window_choices& choices)
{
    Choice_texts texts;
    texts["player/name"] = choices.player_name;
    texts["view/outline"] = flag(choices.outline_cells);
    texts["view/zoom-to-window"] = flag(choices.zoom_to_window);
    texts["view/zoom"] = std::to_string(choices.zoom_percent);
    texts["servers/size"] = std::to_string(choices.recent_servers.size());
    for (std::size_t i = 0; i < choices.recent_servers.size(); ++i) {
        texts[server_key(i, "host")] = choices.recent_servers[i].host;
        texts[server_key(i, "port")] = std::to_string(choices.recent_servers[i].port);
    }
    texts["computer/played"] = flag(choices.played_computer);
    const Local_game_setup& setup = choices.last_setup;
    texts["computer/opponents"] = std::to_string(setup.opponents);
    texts["computer/level"] = std::to_string(setup.level);
    texts["computer/bases"] = std::to_string(setup.bases);
    texts["computer/speed"] = std::to_string(setup.speed);
    for (std::size_t i = 0; i < game_switches.size(); ++i)
        texts[std::string("computer/") + game_switches[i].console_word] = flag(setup.switches[i]);
    return texts;
}

Window_choices choices_from_texts(const Choice_texts& texts)
{
    Window_choices choices;
    if (const auto name = texts.find("player/name"); name != texts.end())
        choices.player_name = name->second;
    choices.outline_cells = switch_of(texts, "view/outline", choices.outline_cells);
    choices.zoom_to_window = switch_of(texts, "view/zoom-to-window", choices.zoom_to_window);
    choices.zoom_percent = number(texts, "view/zoom", least_zoom, most_zoom, choices.zoom_percent);
    // The count is clamped to servers_remembered, so a kept "9" looks up 5 entries; without a
    // readable count no server is read.
    const int servers = number(texts, "servers/size", 0, static_cast<int>(servers_remembered), 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(servers); ++i) {
        const auto host = texts.find(server_key(i, "host"));
        const auto port = texts.find(server_key(i, "port"));
        int value = 0;
        const bool numbered = port != texts.end() &&
                              std::from_chars(port->second.data(), port->second.data() + port->second.size(), value)
                                      .ec == std::errc();
        // An entry left out makes no gap: when the second of three is bad, the third becomes the
        // second, and the order stays latest first.
        if (host != texts.end() && !host->second.empty() && numbered && value > 0 && value <= 65535)
            choices.recent_servers.push_back({host->second, value});
    }
    choices.played_computer = switch_of(texts, "computer/played", false);
    Local_game_setup& setup = choices.last_setup;
    setup.opponents = number(texts, "computer/opponents", 1, most_opponents, setup.opponents);
    setup.level = number(texts, "computer/level", 0, static_cast<int>(computer_levels.size()) - 1, setup.level);
    setup.bases = number(texts, "computer/bases", fewest_bases, most_bases, setup.bases);
    setup.speed = number(texts, "computer/speed", 1, fastest_game, setup.speed);
    for (std::size_t i = 0; i < game_switches.size(); ++i)
        setup.switches[i] = switch_of(texts, std::string("computer/") + game_switches[i].console_word, setup.switches[i]);
    return choices;
}

void remember_server(std::vector<Server_address>& servers, const Server_address& server)
{
    // Erased before it is inserted, a known server moves to the front instead of appearing twice:
    // A, B, C with C joined again becomes C, A, B. A new one in a full list pushes out the last.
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
    // The text is compared with the entries as shown, so picking one shown as "[::1]:5000" gives
    // back the host "::1" without brackets. The port comes from the parameter in either case, not
    // from the entry.
    for (const Server_address& server : offered)
        if (server_text(server) == host)
            return {server.host, port};
    return {host.empty() ? std::string("localhost") : host, port};
}

}  // namespace hexmarch
