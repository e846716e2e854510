#include "server/moderation_commands.h"

#include "common/system.h"
#include "server/server.h"

#include <charconv>
#include <sstream>

namespace hexmarch {
namespace {

using Fields = std::vector<std::string>;

std::optional<long> whole_number(const std::string& text, long low, long high)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::string until_text(const Ban_list::Until& until)
{
    return until ? utc_time_text(*until) : std::string("never");
}

Console_answer games(Server& server, const Fields&, const std::string&)
{
    return {{"game 1 players " + std::to_string(server.player_count()) + " status " +
             (server.running() ? "Running" : "Stopped")},
            {}};
}

Console_answer players(Server& server, const Fields&, const std::string&)
{
    Console_answer answer;
    const auto list = server.player_list();
    for (const Player_entry& player : list)
        answer.lines.push_back("player 1 " + std::to_string(player.side) + " " +
                               (player.joined && !player.name.empty() ? player.name : "-") + " " + player.peer);
    answer.lines.push_back("listed " + std::to_string(list.size()));
    return answer;
}

Console_answer kick(Server& server, const Fields& fields, const std::string&)
{
    if (fields.size() != 3)
        return {{}, {"kick: expected GAME SIDE"}};
    const auto game = whole_number(fields[1], 1, 1);
    const auto side = whole_number(fields[2], 0, slot_count - 1);
    if (!game)
        return {{}, {"kick: there is only game 1"}};
    if (!side || !server.kick(static_cast<int>(*side)))
        return {{}, {"kick: nobody holds side " + fields[2] + " of game 1"}};
    return {{"kicked 1 " + fields[2]}, {}};
}

Console_answer ban(Server& server, const Fields& fields, const std::string&)
{
    if (fields.size() != 2 && fields.size() != 3)
        return {{}, {"ban: expected ADDRESS [MINUTES]"}};
    std::optional<long> minutes;
    if (fields.size() == 3) {
        // Up to a hundred years.
        minutes = whole_number(fields[2], 1, 100L * 366 * 24 * 60);
        if (!minutes)
            return {{}, {"ban: MINUTES is a whole number of minutes, at least 1"}};
    }
    Console_answer answer;
    if (const auto problem = server.ban_list().ban(fields[1], minutes)) {
        answer.complaints.push_back("ban: " + *problem);
        // A bad address bans nothing; a file that cannot be written still
        // leaves the ban in force while the server runs.
        if (!Ban_list::canonical(fields[1]))
            return answer;
    }
    const std::string address = *Ban_list::canonical(fields[1]);
    Ban_list::Until until;
    for (const auto& entry : server.ban_list().entries())
        if (entry.address == address)
            until = entry.until;
    server.kick_address(address);
    answer.lines.push_back("banned " + address + (until ? " until " + until_text(until) : " for good"));
    return answer;
}

Console_answer unban(Server& server, const Fields& fields, const std::string&)
{
    if (fields.size() != 2)
        return {{}, {"unban: expected ADDRESS"}};
    if (const auto problem = server.ban_list().unban(fields[1]))
        return {{}, {"unban: " + *problem}};
    return {{"unbanned " + *Ban_list::canonical(fields[1])}, {}};
}

Console_answer bans(Server& server, const Fields&, const std::string&)
{
    Console_answer answer;
    const auto list = server.ban_list().entries();
    for (const auto& entry : list)
        answer.lines.push_back("ban " + entry.address + " " + until_text(entry.until));
    answer.lines.push_back("listed " + std::to_string(list.size()));
    return answer;
}

Console_answer say(Server& server, const Fields& fields, const std::string& line)
{
    const auto text_at = line.find(fields[0]) + fields[0].size();
    const std::string text = line.substr(text_at);
    if (!server.say(text))
        return {{}, {"say: nothing to say (printable ASCII only)"}};
    const auto first = text.find_first_not_of(" \t");
    return {{"said " + text.substr(first)}, {}};
}

struct Command {
    const char* word;
    Console_answer (*carry_out)(Server&, const Fields&, const std::string& line);
};

constexpr Command commands[] = {
    {"games", games}, {"players", players}, {"kick", kick}, {"ban", ban},
    {"unban", unban}, {"bans", bans},       {"say", say},
};

}  // namespace

std::optional<Console_answer> moderate(Server& server, const std::string& line)
{
    std::istringstream words(line);
    Fields fields;
    for (std::string word; words >> word;)
        fields.push_back(word);
    if (fields.empty())
        return std::nullopt;
    for (const Command& command : commands)
        if (fields[0] == command.word)
            return command.carry_out(server, fields, line);
    return std::nullopt;
}

}  // namespace hexmarch
