#pragma once
// The control panel on a terminal: operator commands one a line (a line too
// long for any command is refused, console_input.h), the player count and
// the game status as lines on the output.
//
//   start | stop | pause | resume | exit | status
//   explore | attrition | disrupt | hide-enemy-vectors | group-bases  on|off
//   bases N            (1..9)
//   time-limit MINUTES (0 for none, up to a day)
//   add-bot LEVEL [NAME]  a computer player joins (bot/levels.h)
//   open [NAME]        a new game with these options: "opened GAME"
//   password GAME TEXT|-  sets or clears a game's password
//   and start, stop, pause, resume and status take a GAME after the word
//   (game 1 when none is given; a further game's lines begin "game GAME")
//   and the moderation commands of server/moderation_commands.h
//
// Options are read at the next start, as the window's check boxes are.
// Output lines ("players N", "status Running", "status Paused", "status Stopped", the status
// report; "out SIDE" when a side is out, "winner SIDE" and "status Stopped"
// when one has won, after "time-up" when the time limit decided it; "bot
// NAME level LEVEL" for a computer player started) are written whole and
// flushed at once; complaints go to the error stream, one line each.

#include "server/game_options.h"
#include "server/server_view.h"

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace hexmarch {

class Computer_players;
class Game_host;
class Server;

class Console_panel : public Server_view {
public:
    Console_panel(Server& server, std::ostream& out, std::ostream& errors, Game_options options = {});
    // Where add-bot starts computer players; none (the default) where they cannot be started.
    void use_computer_players(Computer_players* computer_players) { bots = computer_players; }
    // Where the games beyond the first are; none (the default) for a server of one game.
    void use_host(Game_host* games) { host = games; }

    // Carries out one line; false once the server is to end.
    bool execute(const std::string& line);
    // What "exit" does (also end of input and the termination signals).
    void exit_server();
    // A line of input longer than longest, which is not carried out.
    void refuse_long_line(std::size_t longest);

    void show_player_count(int count) override;
    void show_side_out(int side) override;
    void show_winner(int side, const std::string& name, bool at_time_limit) override;

    const Game_options& options() const { return chosen; }

private:
    using Fields = std::vector<std::string>;
    bool start(const Fields& fields);
    bool stop(const Fields& fields);
    bool pause(const Fields& fields);
    bool resume(const Fields& fields);
    bool finish(const Fields& fields);
    bool status(const Fields& fields);
    bool set_switch(const Fields& fields);
    bool set_bases(const Fields& fields);
    bool set_time_limit(const Fields& fields);
    bool add_bot(const Fields& fields);
    bool open_game(const Fields& fields);
    bool set_password(const Fields& fields);
    // The game of the number at fields[at], or the first when there is none;
    // none (complained of) when there is no such game.
    std::shared_ptr<Server> game_of(const Fields& fields, std::size_t at, int& number);
    // "status ..." for game 1, "game N status ..." for another.
    void say_of(int number, const std::string& line);

    struct Command {
        const char* word;
        std::size_t fields;  // after the word
        bool (Console_panel::*carry_out)(const Fields&);
        std::size_t optional_fields = 0;  // that may follow those
    };
    static const Command commands[];

    void say(const std::string& line);
    void complain(const std::string& line);

    Server& server;
    std::ostream& out;
    std::ostream& errors;
    std::mutex output_lock;  // the player count comes from other threads
    Game_options chosen;
    Computer_players* bots = nullptr;
    Game_host* host = nullptr;
    bool exited = false;
};

}  // namespace hexmarch
