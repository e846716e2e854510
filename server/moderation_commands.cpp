/*
 * Splits a console line into words, picks a handler by the first word and returns the lines to
 * print as a Console_answer. The handlers reach the servers through Games, which makes a single
 * server and a host of several look alike. Kicks and spoken text go to the games themselves, while
 * bans are kept in the first server's list alone. Wrong input comes back as complaints; an empty
 * optional means that the line holds no known command.
 */
#include "server/moderation_commands.h"

#include "common/system.h"
#include "server/game_host.h"
#include "server/server.h"

#include <charconv>
#include <sstream>

namespace hexmarch {
namespace {

using Fields = std::vector<std::string>;

// Both members are borrowed, so the server and the host must outlive the command. A null host
// means that first is the one game, numbered 1.
struct Games {
    Server& first;
    Game_host* host;

    // Each game with its number, the first first.
    std::vector<std::pair<int, std::shared_ptr<Server>>> every() const
    {
        // This shared pointer has no owner and merely points at first, so letting it go deletes
        // nothing.
        if (host == nullptr)
            return {{1, std::shared_ptr<Server>(std::shared_ptr<Server>(), &first)}};
        std::vector<std::pair<int, std::shared_ptr<Server>>> list;
        // A number whose game comes back null is skipped, so callers can use each pointer in the
        // list unchecked.
        for (const int number : host->numbers())
            if (auto server = host->game(number))
                list.emplace_back(number, std::move(server));
        return list;
    }
    // Null when no game has that number, so the caller must test the result.
    std::shared_ptr<Server> game(long number) const
    {
        if (host == nullptr)
            return number == 1 ? std::shared_ptr<Server>(std::shared_ptr<Server>(), &first) : nullptr;
        return host->game(static_cast<int>(number));
    }
};

// Takes the text only if all of it is a decimal number from low to high, both included. "12x"
// fails because parsing stops before the x, "+5" because from_chars accepts no plus sign, and an
// overflowing number through the error code.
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

Console_answer games(const Games& all, const Fields&, const std::string&)
{
    Console_answer answer;
    // Stopped is tested before paused, so a game that is not running never shows as Paused.
    for (const auto& [number, server] : all.every())
        answer.lines.push_back("game " + std::to_string(number) + " players " + std::to_string(server->player_count()) +
                               " status " + (!server->running() ? "Stopped" : server->paused() ? "Paused" : "Running"));
    return answer;
}

Console_answer players(const Games& all, const Fields&, const std::string&)
{
    Console_answer answer;
    std::size_t count = 0;
    for (const auto& [number, server] : all.every()) {
        const auto list = server->player_list();
        // A dash stands in for a missing name, so that the peer does not slide into the name's
        // place.
        for (const Player_entry& player : list)
            answer.lines.push_back("player " + std::to_string(number) + " " + std::to_string(player.side) + " " +
                                   (player.joined && !player.name.empty() ? player.name : "-") + " " + player.peer);
        count += list.size();
    }
    answer.lines.push_back("listed " + std::to_string(count));
    return answer;
}

Console_answer kick(const Games& all, const Fields& fields, const std::string&)
{
    if (fields.size() != 3)
        return {{}, {"kick: expected GAME SIDE"}};
    const auto number = whole_number(fields[1], 1, 1000000000L);
    const auto side = whole_number(fields[2], 0, slot_count - 1);
    // A malformed number gives a null game too, so "kick x 0" answers that there is no game x.
    const auto game = number ? all.game(*number) : nullptr;
    if (!game)
        return {{}, {"kick: there is no game " + fields[1]}};
    // The empty side is tested first, which keeps it from being dereferenced.
    if (!side || !game->kick(static_cast<int>(*side)))
        return {{}, {"kick: nobody holds side " + fields[2] + " of game " + fields[1]}};
    return {{"kicked " + fields[1] + " " + fields[2]}, {}};
}

Console_answer ban(const Games& all, const Fields& fields, const std::string&)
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
    Server& server = all.first;
    if (const auto problem = server.ban_list().ban(fields[1], minutes)) {
        answer.complaints.push_back("ban: " + *problem);
        // A bad address bans nothing; a file that cannot be written still
        // leaves the ban in force while the server runs.
        if (!Ban_list::canonical(fields[1]))
            return answer;
    }
    // Ban entries and players' addresses are matched as whole strings, so the canonical form is
    // used from here on, not the spelling typed.
    const std::string address = *Ban_list::canonical(fields[1]);
    // Stays empty for a ban without end; otherwise the time is read back from the list, so the
    // answer shows what was stored.
    Ban_list::Until until;
    for (const auto& entry : server.ban_list().entries())
        if (entry.address == address)
            until = entry.until;
    // The ban is entered before the players are kicked, in each game and not just the first.
    for (const auto& [number, game] : all.every())
        game->kick_address(address);
    answer.lines.push_back("banned " + address + (until ? " until " + until_text(until) : " for good"));
    return answer;
}

Console_answer unban(const Games& all, const Fields& fields, const std::string&)
{
    Server& server = all.first;
    if (fields.size() != 2)
        return {{}, {"unban: expected ADDRESS"}};
    if (const auto problem = server.ban_list().unban(fields[1]))
        return {{}, {"unban: " + *problem}};
    return {{"unbanned " + *Ban_list::canonical(fields[1])}, {}};
}

Console_answer bans(const Games& all, const Fields&, const std::string&)
{
    Server& server = all.first;
    Console_answer answer;
    const auto list = server.ban_list().entries();
    for (const auto& entry : list)
        answer.lines.push_back("ban " + entry.address + " " + until_text(entry.until));
    answer.lines.push_back("listed " + std::to_string(list.size()));
    return answer;
}

Console_answer say(const Games& all, const Fields& fields, const std::string& line)
{
    // The first word has only whitespace before it, so find lands on the command itself. For "say
    // a  b" the text is " a  b": inner spacing survives, which rejoining the fields would lose.
    const auto text_at = line.find(fields[0]) + fields[0].size();
    const std::string text = line.substr(text_at);
    bool said = false;
    // The call stands left of the "or" so that it runs for each game; the other way round, the
    // first success would skip the rest.
    for (const auto& [number, game] : all.every())
        said = game->say(text) || said;
    if (!said)
        return {{}, {"say: nothing to say (printable ASCII only)"}};
    const auto first = text.find_first_not_of(" \t");
    return {{"said " + text.substr(first)}, {}};
}

struct Command {
    const char* word;
    Console_answer (*carry_out)(const Games&, const Fields&, const std::string& line);
};

constexpr Command commands[] = {
    {"games", games}, {"players", players}, {"kick", kick}, {"ban", ban},
    {"unban", unban}, {"bans", bans},       {"say", say},
};

}  // namespace

// The command word must match exactly, including case. The whole line goes along with the fields
// because say needs its original spacing.
std::optional<Console_answer> moderate(Server& server, Game_host* host, const std::string& line)
{
    std::istringstream words(line);
    Fields fields;
    for (std::string word; words >> word;)
        fields.push_back(word);
    if (fields.empty())
        return std::nullopt;
    for (const Command& command : commands)
        if (fields[0] == command.word)
            return command.carry_out(Games{server, host}, fields, line);
    return std::nullopt;
}

}  // namespace hexmarch
