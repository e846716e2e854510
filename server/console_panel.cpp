/*
 * Splits a line of operator input into words, looks the first one up in a command table, checks
 * the field count and calls that row's method. Words the table lacks go to moderate, and what it
 * does not answer is reported as unknown. Commands about one game find it through game_of, by way
 * of the host if one was given. The option commands change only chosen, which start, open and
 * status read later. Commands and the show_ methods both write through say and complain, which
 * share one lock.
 */
#include "server/console_panel.h"

#include "bot/levels.h"
#include "protocol/player_name.h"
#include "server/computer_players.h"
#include "server/moderation_commands.h"
#include "server/game_host.h"
#include "server/server.h"
#include "server/server_config.h"

#include <algorithm>
#include <sstream>

namespace hexmarch {
namespace {

// Pairs a command word with the option it sets, so that set_switch and the status report work from
// one table.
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

// running is tested first, so a stopped game reads "Stopped" whatever paused says.
const char* status_text(bool running, bool paused = false)
{
    return !running ? "Stopped" : paused ? "Paused" : "Running";
}

}  // namespace

// Each row gives the word, the required fields, the method and the optional fields. A new on/off
// option needs a row here and an entry in switches: with the row alone, set_switch would accept
// the word and change nothing.
const Console_panel::Command Console_panel::commands[] = {
    {"start", 0, &Console_panel::start, 1},
    {"stop", 0, &Console_panel::stop, 1},
    {"pause", 0, &Console_panel::pause, 1},
    {"resume", 0, &Console_panel::resume, 1},
    {"exit", 0, &Console_panel::finish},
    {"status", 0, &Console_panel::status, 1},
    {"open", 0, &Console_panel::open_game, 1},
    {"password", 2, &Console_panel::set_password},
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

// Returns false only through finish; refused commands return true as well, since false ends the
// caller's reading loop. A blank line does nothing.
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
        // The command word is itself in fields, hence the + 1: "password" needs exactly 3 entries,
        // "add-bot" takes 2 or 3.
        if (fields.size() < row.fields + 1 || fields.size() > row.fields + row.optional_fields + 1) {
            complain(fields[0] + ": expected " + std::to_string(row.fields) +
                     (row.optional_fields > 0 ? " or " + std::to_string(row.fields + row.optional_fields) : "") +
                     " field(s)");
            return true;
        }
        return (this->*row.carry_out)(fields);
    }
    // Moderation gets the raw line rather than the split words. An empty answer means the line is
    // not one of its commands.
    if (const auto answer = moderate(server, host, line)) {
        for (const std::string& said : answer->lines)
            say(said);
        for (const std::string& complaint : answer->complaints)
            complain(complaint);
        return true;
    }
    complain("unknown command: " + fields[0]);
    return true;
}

// Sets number even when no game is found, and has already complained when it returns null, so
// callers just return.
std::shared_ptr<Server> Console_panel::game_of(const Fields& fields, std::size_t at, int& number)
{
    number = 1;
    if (fields.size() > at) {
        const std::string& text = fields[at];
        // At most nine digits keep std::stoi within a 32-bit int, so it cannot throw. "12x", "-1"
        // or a longer number becomes 0.
        const bool digits = !text.empty() && text.size() <= 9 &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        number = digits ? std::stoi(text) : 0;
    }
    // With no host, game 1 is wrapped in a pointer that is not null but owns nothing, so dropping
    // it never deletes the server, which belongs to the caller.
    std::shared_ptr<Server> game;
    if (host != nullptr)
        game = host->game(number);
    else if (number == 1)
        game = std::shared_ptr<Server>(std::shared_ptr<Server>(), &server);
    if (!game)
        complain(fields[0] + ": there is no game " + (fields.size() > at ? fields[at] : std::string("1")));
    return game;
}

// Game 1 keeps the plain form; for game 3 the line becomes "game 3 status Paused".
void Console_panel::say_of(int number, const std::string& line)
{
    say(number == 1 ? line : "game " + std::to_string(number) + " " + line);
}

bool Console_panel::start(const Fields& fields)
{
    int number = 1;
    const auto game = game_of(fields, 1, number);
    if (!game)
        return true;
    if (game->running()) {
        complain("start: the game is already running");
        return true;
    }
    // Game 1 plays the console's options; another what it was opened with.
    Game_options options = chosen;
    // Game 1 also records chosen with the host, before the start is tried. Another game falls back
    // to chosen only when the host has no options for it.
    if (host != nullptr && number != 1)
        options = host->options_of(number).value_or(chosen);
    else if (host != nullptr)
        host->set_options(1, chosen);
    // A start that fails has shown its error and leaves the game stopped.
    if (game->start_game(options))
        say_of(number, std::string("status ") + status_text(true));
    return true;
}

bool Console_panel::stop(const Fields& fields)
{
    int number = 1;
    const auto game = game_of(fields, 1, number);
    if (!game)
        return true;
    if (!game->running()) {
        complain("stop: the game is not running");
        return true;
    }
    game->stop_game();
    say_of(number, std::string("status ") + status_text(false));
    return true;
}

// pause_game is tried first, and running is asked only after a refusal, to pick which of the two
// complaints fits.
bool Console_panel::pause(const Fields& fields)
{
    int number = 1;
    const auto game = game_of(fields, 1, number);
    if (!game)
        return true;
    if (!game->pause_game()) {
        complain(game->running() ? "pause: the game is already paused" : "pause: the game is not running");
        return true;
    }
    say_of(number, std::string("status ") + status_text(true, true));
    return true;
}

// One complaint covers both a stopped game and a running one that is not paused.
bool Console_panel::resume(const Fields& fields)
{
    int number = 1;
    const auto game = game_of(fields, 1, number);
    if (!game)
        return true;
    if (!game->resume_game()) {
        complain("resume: the game is not paused");
        return true;
    }
    say_of(number, std::string("status ") + status_text(true));
    return true;
}

// The name is optional; when absent, an empty one goes to the host unchecked. The options chosen
// at this moment go along, so set them before opening.
bool Console_panel::open_game(const Fields& fields)
{
    if (host == nullptr) {
        complain("open: this server holds one game");
        return true;
    }
    const std::string name = fields.size() > 1 ? fields[1] : std::string();
    if (!name.empty() && !protocol::usable_game_name(name)) {
        complain("open: a name is 1 to 15 letters, digits, '-' and '_', with a letter");
        return true;
    }
    const auto number = host->open_game(name, chosen);
    if (!number) {
        complain("open: the server holds as many games as it may");
        return true;
    }
    say("opened " + std::to_string(*number));
    return true;
}

bool Console_panel::set_password(const Fields& fields)
{
    int number = 1;
    // Only the number and the complaint are wanted here; the game itself is not used, as the
    // password is set through the host.
    if (!game_of(fields, 1, number))
        return true;
    const std::string& text = fields[2];
    // A scratch config runs the text through the same rule as the configuration file's password
    // key, without touching real settings.
    Server_config checked;
    const Config_key* key = find_config_key("password");
    // "-" skips the rule because it means clear, so it cannot itself be set as a password here.
    if (text != "-" && key->set(checked, text)) {
        complain("password: " + *key->set(checked, text));
        return true;
    }
    if (host == nullptr || !host->set_password(number, text == "-" ? std::string() : text)) {
        complain("password: this server holds one game without a password");
        return true;
    }
    say(std::string(text == "-" ? "cleared" : "set") + " password of game " + std::to_string(number));
    return true;
}

bool Console_panel::finish(const Fields&)
{
    exit_server();
    return false;
}

// May be called twice: "exit" runs it through finish, and the console's main calls it again after
// its command loop. The flag makes the second call do nothing.
void Console_panel::exit_server()
{
    if (exited)
        return;
    exited = true;
    if (host == nullptr) {
        server.exit_game();
        return;
    }
    // Each number is looked up again, and one that no longer has a game is passed over.
    for (const int number : host->numbers())
        if (const auto game = host->game(number))
            game->exit_game();
}

void Console_panel::refuse_long_line(std::size_t longest)
{
    complain("a command line is at most " + std::to_string(longest) + " characters: this one is ignored");
}

bool Console_panel::status(const Fields& fields)
{
    int number = 1;
    const auto game = game_of(fields, 1, number);
    if (!game)
        return true;
    // For game 1 this shows chosen, which may already differ from what a running game was started
    // with; further games show the options the host holds.
    const Game_options shown = host != nullptr && number != 1 ? host->options_of(number).value_or(chosen) : chosen;
    std::string line = std::string("status ") + status_text(game->running(), game->paused()) + " players " +
                       std::to_string(game->player_count());
    for (const Switch& entry : switches)
        line += std::string(" ") + entry.word + (shown.*entry.option ? " on" : " off");
    line += " bases " + std::to_string(shown.bases);
    line += " time-limit " + std::to_string(shown.time_limit_minutes);
    say_of(number, line);
    return true;
}

// The command word picks the option, so one method serves all five switches. A running game is not
// told of the change.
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
    // The check left a single digit, so '7' gives 7; "10" and "07" were refused for their length.
    chosen.bases = value[0] - '0';
    return true;
}

// Builds the number digit by digit: "90" gives 9, then 90. One character that is not a digit turns
// number false for good, and chosen then keeps its old limit.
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
    // Tested after the level and the name, so a mistyped command gets its own complaint even where
    // bots cannot be started.
    if (bots == nullptr) {
        complain("add-bot: this server cannot start computer players here");
        return true;
    }
    std::string problem;
    // add fills in the name when it was empty, so the line below reports the one in use: "add-bot
    // Easy" may answer "bot Easy-2 level Easy".
    if (!bots->add(*level, name, problem)) {
        complain("add-bot: " + problem);
        return true;
    }
    say("bot " + name + " level " + std::string(level_name(*level)));
    return true;
}

void Console_panel::show_player_count(int count) { say("players " + std::to_string(count)); }

void Console_panel::show_side_out(int side) { say("out " + std::to_string(side)); }

// A win by side 2 at the time limit writes "time-up", "winner 2" and "status Stopped". Each line
// takes the lock separately, so another thread's line may fall between them.
void Console_panel::show_winner(int side, const std::string&, bool at_time_limit)
{
    if (at_time_limit)
        say("time-up");
    say("winner " + std::to_string(side));
    say(std::string("status ") + status_text(false));
}

// The lock is held until the flush, so lines from different threads do not mix. It is not
// recursive: never call this while holding it.
void Console_panel::say(const std::string& line)
{
    std::lock_guard guard(output_lock);
    out << line << '\n' << std::flush;
}

// Uses the same lock as say although the stream differs, so the two kinds of line stay whole when
// both streams show on one terminal.
void Console_panel::complain(const std::string& line)
{
    std::lock_guard guard(output_lock);
    errors << "hexmarch-server: " << line << '\n' << std::flush;
}

}  // namespace hexmarch
