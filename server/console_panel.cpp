#include "server/console_panel.h"

#include "bot/levels.h"
#include "protocol/player_name.h"
#include "server/computer_players.h"
#include "server/moderation_commands.h"
#include "server/server.h"

#include <sstream>

namespace hexmarch {
namespace {

struct Switch {
    const char* word;
    bool Game_options::*option;
};

// Also the order of the status report.
constexpr Switch switches[] = {
    {"explore", &Game_options::explore},
    {"attrition", &Game_options::attrition},
    {"disrupt", &Game_options::disrupt},
    {"hide-enemy-vectors", &Game_options::hide_enemy_vectors},
    {"group-bases", &Game_options::group_bases},
};

const char* status_text(bool running, bool paused = false)
{
    return !running ? "Stopped" : paused ? "Paused" : "Running";
}

}  // namespace

const Console_panel::Command Console_panel::commands[] = {
    {"start", 0, &Console_panel::start},
    {"stop", 0, &Console_panel::stop},
    {"pause", 0, &Console_panel::pause},
    {"resume", 0, &Console_panel::resume},
    {"exit", 0, &Console_panel::finish},
    {"status", 0, &Console_panel::status},
    {"explore", 1, &Console_panel::set_switch},
    {"attrition", 1, &Console_panel::set_switch},
    {"disrupt", 1, &Console_panel::set_switch},
    {"hide-enemy-vectors", 1, &Console_panel::set_switch},
    {"group-bases", 1, &Console_panel::set_switch},
    {"bases", 1, &Console_panel::set_bases},
    {"time-limit", 1, &Console_panel::set_time_limit},
    {"add-bot", 1, &Console_panel::add_bot, 1},
};

Console_panel::Console_panel(Server& owner, std::ostream& output, std::ostream& error_output, Game_options options)
    : server(owner), out(output), errors(error_output), chosen(options)
{
}

bool Console_panel::execute(const std::string& line)
{
    std::istringstream words(line);
    Fields fields;
    for (std::string word; words >> word;)
        fields.push_back(word);
    if (fields.empty())
        return true;
    for (const Command& row : commands) {
        if (fields[0] != row.word)
            continue;
        if (fields.size() < row.fields + 1 || fields.size() > row.fields + row.optional_fields + 1) {
            complain(fields[0] + ": expected " + std::to_string(row.fields) +
                     (row.optional_fields > 0 ? " or " + std::to_string(row.fields + row.optional_fields) : "") +
                     " field(s)");
            return true;
        }
        return (this->*row.carry_out)(fields);
    }
    if (const auto answer = moderate(server, line)) {
        for (const std::string& said : answer->lines)
            say(said);
        for (const std::string& complaint : answer->complaints)
            complain(complaint);
        return true;
    }
    complain("unknown command: " + fields[0]);
    return true;
}

bool Console_panel::start(const Fields&)
{
    if (server.running()) {
        complain("start: the game is already running");
        return true;
    }
    // A start that fails has shown its error and leaves the game stopped.
    if (server.start_game(chosen))
        say(std::string("status ") + status_text(true));
    return true;
}

bool Console_panel::stop(const Fields&)
{
    if (!server.running()) {
        complain("stop: the game is not running");
        return true;
    }
    server.stop_game();
    say(std::string("status ") + status_text(false));
    return true;
}

bool Console_panel::pause(const Fields&)
{
    if (!server.pause_game()) {
        complain(server.running() ? "pause: the game is already paused" : "pause: the game is not running");
        return true;
    }
    say(std::string("status ") + status_text(true, true));
    return true;
}

bool Console_panel::resume(const Fields&)
{
    if (!server.resume_game()) {
        complain("resume: the game is not paused");
        return true;
    }
    say(std::string("status ") + status_text(true));
    return true;
}

bool Console_panel::finish(const Fields&)
{
    exit_server();
    return false;
}

void Console_panel::exit_server()
{
    if (exited)
        return;
    exited = true;
    server.exit_game();
}

void Console_panel::refuse_long_line(std::size_t longest)
{
    complain("a command line is at most " + std::to_string(longest) + " characters: this one is ignored");
}

bool Console_panel::status(const Fields&)
{
    std::string line = std::string("status ") + status_text(server.running(), server.paused()) + " players " +
                       std::to_string(server.player_count());
    for (const Switch& entry : switches)
        line += std::string(" ") + entry.word + (chosen.*entry.option ? " on" : " off");
    line += " bases " + std::to_string(chosen.bases);
    line += " time-limit " + std::to_string(chosen.time_limit_minutes);
    say(line);
    return true;
}

bool Console_panel::set_switch(const Fields& fields)
{
    const std::string& value = fields[1];
    if (value != "on" && value != "off") {
        complain(fields[0] + ": expected on or off");
        return true;
    }
    for (const Switch& entry : switches)
        if (fields[0] == entry.word)
            chosen.*entry.option = value == "on";
    return true;
}

bool Console_panel::set_bases(const Fields& fields)
{
    const std::string& value = fields[1];
    // One digit: nothing else lies in 1..9.
    if (value.size() != 1 || value[0] < '0' + min_bases || value[0] > '0' + max_bases) {
        complain("bases: expected a number from " + std::to_string(min_bases) + " to " + std::to_string(max_bases));
        return true;
    }
    chosen.bases = value[0] - '0';
    return true;
}

bool Console_panel::set_time_limit(const Fields& fields)
{
    const std::string& value = fields[1];
    int minutes = 0;
    bool number = !value.empty() && value.size() <= 4;
    for (const char c : value) {
        number = number && c >= '0' && c <= '9';
        minutes = minutes * 10 + (c - '0');
    }
    if (!number || minutes > most_time_limit_minutes) {
        complain("time-limit: expected minutes from 0 (no limit) to " + std::to_string(most_time_limit_minutes));
        return true;
    }
    chosen.time_limit_minutes = minutes;
    return true;
}

bool Console_panel::add_bot(const Fields& fields)
{
    const auto level = parse_level(fields[1]);
    if (!level) {
        complain("add-bot: the level must be 0 to 3 or Beginner, Easy, Normal or Hard");
        return true;
    }
    std::string name = fields.size() > 2 ? fields[2] : std::string();
    if (!name.empty() && !protocol::usable_name(name)) {
        complain("add-bot: a name is 1 to 15 letters, digits, '-' and '_', with a letter");
        return true;
    }
    if (bots == nullptr) {
        complain("add-bot: this server cannot start computer players here");
        return true;
    }
    std::string problem;
    if (!bots->add(*level, name, problem)) {
        complain("add-bot: " + problem);
        return true;
    }
    say("bot " + name + " level " + std::string(level_name(*level)));
    return true;
}

void Console_panel::show_player_count(int count) { say("players " + std::to_string(count)); }

void Console_panel::show_side_out(int side) { say("out " + std::to_string(side)); }

void Console_panel::show_winner(int side, const std::string&, bool at_time_limit)
{
    if (at_time_limit)
        say("time-up");
    say("winner " + std::to_string(side));
    say(std::string("status ") + status_text(false));
}

void Console_panel::say(const std::string& line)
{
    std::lock_guard guard(output_lock);
    out << line << '\n' << std::flush;
}

void Console_panel::complain(const std::string& line)
{
    std::lock_guard guard(output_lock);
    errors << "hexmarch-server: " << line << '\n' << std::flush;
}

}  // namespace hexmarch
