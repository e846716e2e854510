#pragma once
// The toolkit-free half of a player's window: what its timer shows of the
// game it is in (status line, side panel, game-over banner, the board
// revealed, the score screen shown or hidden), from the session's Client,
// and the game it serves itself against the computer (Local_game) with the
// Game menu's steps for it (play, the timer's poll, New game, Leave). Both
// windows hold one and apply what it says with their own widgets; the
// sessions (a Client and the picture of its board) stay the window's, which
// the steps reach through Game_window.
//
// Window thread only.

#include "client/game_status.h"
#include "client/local_game.h"
#include "client/score.h"
#include "client/side_list.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hexmarch {

class Client;
struct Window_choices;

// What a window does for the Game menu's steps.
class Game_window {
public:
    virtual ~Game_window() = default;
    // Shows the client's game as the window's session (the client's link
    // is started after), or ends the session (its link told to stop).
    virtual void begin_session(std::unique_ptr<Client> client) = 0;
    virtual void end_session() = 0;
    virtual bool in_session() const = 0;
    virtual void hide_score() = 0;
    // The menu's entries and the status line follow what changed.
    virtual void game_changed() = 0;
    // The choices changed: the window keeps them.
    virtual void choices_changed() = 0;
};

class Window_game {
public:
    struct View {
        Status_texts status;
        std::int32_t own_side = -1;
        std::vector<Side_row> sides;
        std::string banner;     // "" hides it
        bool reveal_all = false;  // the board is shown whole
        enum class Score { keep, show, hide };
        Score score = Score::keep;
        Score_summary summary;  // with Score::show
    };

    // What to show now; client is the session's (none between games) and
    // host the server as the player named it. Notes the score's history.
    View refresh(const Client* client, const std::string& host);
    const Score_history& history() const { return kept; }
    // A session (or a new game in it) has begun: the score starts again.
    void game_began();

    // Play against the computer: starts the server. "" when it started,
    // else what the error box says.
    std::string start_local(const Local_game_setup& setup);
    Local_game* local() const { return hosted.get(); }
    // The server this window started still runs.
    bool serving_local() const;
    // New game has a game of this window's to start again.
    bool can_start_again() const { return last_hosted != nullptr; }

    // The timer's step for the game served here: join, with the port, has
    // the window join 127.0.0.1 and call local_joined (or local_join_failed);
    // failed has ended it, and box says why.
    struct Local_event {
        enum class Kind { none, join, failed };
        Kind kind = Kind::none;
        std::int32_t port = 0;
        std::string box;
    };
    Local_event poll_local();
    void local_joined();
    // The window could not join its own server, which ends; the box's text.
    std::string local_join_failed(const std::string& why);

    // New game: restarted on the server already running (the window keeps
    // its session), or start_again with setup_again (a fresh Play against
    // the computer), or nothing to do.
    enum class New_game { restarted, start_again, none };
    New_game new_game(bool in_session);
    const Local_game_setup& setup_again() const { return *last_hosted; }

    // The Game menu's steps, each with the window's session and error boxes.
    // Play against the computer: the window's game ends and the setup is
    // remembered.
    void play(Game_window& window, const Local_game_setup& setup, Window_choices& chosen);
    // The timer's: joins this window's own game when its server listens.
    void poll(Game_window& window, const std::string& player_name);
    void new_game(Game_window& window, Window_choices& chosen);
    // Leave: the session ends, the server goes, and its computer players
    // with it.
    void leave(Game_window& window);
    // The server goes, with no session to end (the window's end).
    void leave() { hosted.reset(); }

private:
    std::unique_ptr<Local_game> hosted;
    std::unique_ptr<Local_game_setup> last_hosted;
    Score_history kept;
    bool score_shown = false;
};

}  // namespace hexmarch
