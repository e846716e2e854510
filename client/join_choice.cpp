/*
 * Turns a server's list of games into table rows and notes, and the player's pick into the lines
 * sent before the join. The Join_choice that join_choice() fills carries the decision:
 * asks_password() tells whether a password is needed first, and choice_lines() gives the text when
 * none is. Nothing is kept between calls.
 */
#include "client/join_choice.h"

#include <algorithm>
#include <cctype>

namespace hexmarch {
namespace {

std::string trimmed(const std::string& text)
{
    // The parameter is unsigned char because isspace is undefined for the negative values a plain
    // char can hold.
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), space);
    // For blank text this is begin() while first is end(), so the test below gives an empty
    // string.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

Game_row game_row(const protocol::Game_entry& entry)
{
    const protocol::Table_options& o = entry.options;
    // Options at rest are left out: 2 bases with explore at speed 3 reads "2 bases, explore, 3 x".
    const std::string options = std::to_string(o.bases) + " bases" + (o.explore ? ", explore" : "") +
                                (o.attrition ? ", attrition" : "") + (o.disrupt ? ", disrupt" : "") +
                                (o.time_limit_minutes > 0 ? ", " + std::to_string(o.time_limit_minutes) + " min" : "") +
                                (o.speed > 1 ? ", " + std::to_string(o.speed) + " x" : "");
    return {std::to_string(entry.number),
            entry.name,
            std::to_string(entry.players) + " of 6",
            std::to_string(entry.spectators),
            std::string(protocol::state_word(entry.state)),
            entry.password ? "yes" : "",
            options};
}

std::string asking_note(const Server_address& from) { return "Asking " + server_text(from) + " for its games ..."; }

std::string list_note(const Server_address& from, const Fetched_games& fetched)
{
    if (!fetched.ok)
        return fetched.problem + ": Join plays its first game";
    return std::to_string(fetched.list.games.size()) + " game(s) on " + server_text(from);
}

Join_choice join_choice(const Server_address& server, const std::vector<protocol::Game_entry>& listed, int row,
                        bool open_new, const std::string& typed_name)
{
    Join_choice chosen;
    chosen.server = server;
    chosen.open_new = open_new;
    const std::string name = trimmed(typed_name);
    chosen.new_name = protocol::usable_game_name(name) ? name : "Table";
    // A row of -1 or past the list's end leaves game at 0.
    if (!open_new && row >= 0 && static_cast<std::size_t>(row) < listed.size()) {
        chosen.game = listed[static_cast<std::size_t>(row)].number;
        chosen.password = listed[static_cast<std::size_t>(row)].password;
    }
    return chosen;
}

bool asks_password(const Join_choice& choice) { return !choice.open_new && choice.game != 0 && choice.password; }

std::string choice_lines(const Join_choice& choice)
{
    if (choice.open_new)
        return open_game_lines(choice.new_name, {});
    return choice.game == 0 ? std::string() : join_game_lines(choice.game);
}

}  // namespace hexmarch
