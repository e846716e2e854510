#pragma once
// What the control panel does with its controls, the same in every window
// system: the ten controls the program drives, in the order they are made,
// their defaults at opening, the options read at Start, and the buttons and
// status of a running or stopped game. The tenth, 1014, is a text that the
// dialog gained beside its first controls, between its two frames: who won
// the last game, empty until a game has been won and again at Start. Control is the window system's
// (server/qt/control.h, server/win32/control.h): made from its number, with
// is_checked, enable, set_check, set_range, set_position, position and
// set_text. Used by the panel's thread only.

#include "game/side_names.h"
#include "server/game_options.h"
#include "server/server.h"

#include <string>
#include <vector>

namespace hexmarch {

// "Magenta (Ann) won the last game"; "Magenta (Ann) won at time limit"
// when the time limit decided it (no longer, so that it fits the same place).
inline std::string winner_text(int side, const std::string& name, bool at_time_limit = false)
{
    return std::string(side_names[side]) + " (" + name + ") won " + (at_time_limit ? "at time limit" : "the last game");
}

template <class Control>
class Panel_controls {
public:
    Control attrition{1010};
    Control up_down{1008};
    Control disrupt{1011};
    Control explore{1004};
    Control game_status{1003};
    Control group_bases{1013};
    Control hide_enemy_vectors{1012};
    Control start_button{1001};
    Control stop_button{1002};
    Control winner{1014};

    std::vector<Control*> all()
    {
        return {&attrition, &up_down, &disrupt, &explore, &game_status, &group_bases, &hide_enemy_vectors,
                &start_button, &stop_button, &winner};
    }

    // After the controls are bound: the options' defaults, Stop disabled.
    void set_defaults()
    {
        attrition.set_check(true);
        up_down.set_range(min_bases, max_bases);
        up_down.set_position(Game_options{}.bases);
        explore.set_check(true);
        group_bases.set_check(true);
        hide_enemy_vectors.set_check(true);
        disrupt.set_check(false);
        stop_button.enable(false);
    }

    void show_running(bool running)
    {
        game_status.set_text(running ? "Running" : "Stopped");
        start_button.enable(!running);
        stop_button.enable(running);
    }

    // Start: a new game from the options as they are now, with the time
    // limit that the window keeps beside them. A start that failed has shown
    // why; the game stays stopped.
    void start(Server& server, int time_limit_minutes)
    {
        show_running(true);
        winner.set_text("");
        const Game_options options{
            .explore = explore.is_checked(),
            .hide_enemy_vectors = hide_enemy_vectors.is_checked(),
            .attrition = attrition.is_checked(),
            .disrupt = disrupt.is_checked(),
            .group_bases = group_bases.is_checked(),
            .bases = up_down.position(),
            .time_limit_minutes = time_limit_minutes,
        };
        if (!server.start_game(options))
            show_running(false);
    }

    // The window's pause key: pauses a running game or resumes a paused
    // one, and the status says which; nothing while no game runs.
    void toggle_pause(Server& server)
    {
        if (server.paused()) {
            if (server.resume_game())
                game_status.set_text("Running");
        } else if (server.pause_game()) {
            game_status.set_text("Paused");
        }
    }

    void stop(Server& server)
    {
        show_running(false);
        server.stop_game();
    }

    // A side has won, which stopped the game as Stop does; unless a Start
    // came since.
    void show_winner(const Server& server, int side, const std::string& name, bool at_time_limit)
    {
        if (server.running())
            return;
        show_running(false);
        winner.set_text(winner_text(side, name, at_time_limit).c_str());
    }
};

}  // namespace hexmarch
