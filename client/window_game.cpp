/*
 * Decides what a player's window shows and runs the game it may serve itself. On each refresh the
 * client's facts and board become one View, with score_shown remembered in between so that showing
 * and hiding the score are single events. The menu's steps drive a Local_game: play starts it,
 * poll waits for its join event, connects a Client to its port and reports local_joined, and leave
 * ends session and server. hosted is set while a local game exists; last_hosted outlives it for
 * New game.
 */
#include "client/window_game.h"

#include "client/client.h"
#include "client/window_choices.h"
#include "common/error_box.h"
#include "common/exception.h"

#include <mutex>

namespace hexmarch {

Window_game::View Window_game::refresh(const Client* client, const std::string& host)
{
    View view;
    if (client == nullptr) {
        view.status = idle_status_texts(hosted != nullptr);
        return view;
    }
    const Status_facts facts = client->status.facts();
    const Side_count count = count_side(client->board, facts.own_side);
    view.status = status_texts(facts, count, host, Status_clock::now());
    view.own_side = facts.own_side;
    const auto figures = side_figures(client->board);
    bool explore = false;
    {
        const std::lock_guard guard(client->board.cells_lock);
        explore = client->board.explore;
    }
    view.reveal_all = board_revealed(facts);
    view.sides = side_rows(facts, figures, explore && !view.reveal_all);
    view.banner = game_over_text(facts, serving_local() ? Game_host::this_window : Game_host::elsewhere);
    kept.note(facts, figures);
    // While the winner stays set, score_shown makes the following refreshes answer Score::keep, so
    // the score is announced once.
    if (facts.winner >= 0 && !score_shown) {
        score_shown = true;
        view.score = View::Score::show;
        view.summary = score_summary(kept, facts);
    } else if (facts.winner < 0 && score_shown) {
        // A new game has begun.
        score_shown = false;
        view.score = View::Score::hide;
    }
    return view;
}

void Window_game::game_began()
{
    // With score_shown cleared here, refresh no longer answers Score::hide for the old game, so
    // the menu's new_game hides the score itself after a restart.
    kept.clear();
    score_shown = false;
}

std::string Window_game::start_local(const Local_game_setup& setup)
{
    try {
        // last_hosted is set only after the Local_game was made, so a failed start leaves the
        // earlier setup for New game.
        hosted = std::make_unique<Local_game>(setup);
        last_hosted = std::make_unique<Local_game_setup>(setup);
        return {};
    } catch (const Exception& failure) {
        hosted.reset();
        return std::string(cannot_start_local_game) + "\n" + failure.message;
    }
}

bool Window_game::serving_local() const { return hosted && hosted->serving(); }

Window_game::Local_event Window_game::poll_local()
{
    if (!hosted)
        return {};
    switch (hosted->poll()) {
    case Local_game::Event::join:
        return {Local_event::Kind::join, hosted->port(), {}};
    case Local_game::Event::failed: {
        // The failure's text is fetched before the reset, which destroys the object that gives it.
        Local_event ended{Local_event::Kind::failed, 0, std::string(local_game_did_not_begin) + "\n" + hosted->failure()};
        hosted.reset();
        return ended;
    }
    default:
        return {};
    }
}

void Window_game::local_joined()
{
    if (hosted)
        hosted->joined();
}

std::string Window_game::local_join_failed(const std::string& why)
{
    hosted.reset();
    return std::string(cannot_start_local_game) + "\n" + why;
}

Window_game::New_game Window_game::new_game(bool in_session)
{
    if (hosted && in_session && hosted->new_game()) {
        game_began();
        return New_game::restarted;
    }
    return last_hosted ? New_game::start_again : New_game::none;
}

void Window_game::play(Game_window& window, const Local_game_setup& setup, Window_choices& chosen)
{
    // The old session and server go before the new server starts, and the setup is remembered even
    // when that start fails.
    leave(window);
    chosen.last_setup = setup;
    chosen.played_computer = true;
    window.choices_changed();
    if (const std::string problem = start_local(setup); !problem.empty())
        error_box(problem);
    window.game_changed();
}

void Window_game::poll(Game_window& window, const std::string& player_name)
{
    const Local_event event = poll_local();
    switch (event.kind) {
    case Local_event::Kind::join:
        try {
            auto client = std::make_unique<Client>(event.port);
            client->server_host = "127.0.0.1";
            client->player_name = player_name;
            // begin_session takes the ownership, so a plain pointer is kept for starting the link
            // afterwards. local_joined follows only when the link's start has not thrown.
            Client* joined = client.get();
            window.begin_session(std::move(client));
            joined->start_server_link();
            local_joined();
        } catch (const Exception& failure) {
            window.end_session();
            window.game_changed();
            error_box(local_join_failed(box_text(failure)));
        }
        break;
    case Local_event::Kind::failed:
        // poll_local has already dropped the server, so only the session is left to end.
        window.end_session();
        window.game_changed();
        error_box(event.box);
        break;
    default:
        break;
    }
}

void Window_game::new_game(Game_window& window, Window_choices& chosen)
{
    switch (new_game(window.in_session())) {
    case New_game::restarted:
        window.hide_score();
        break;
    case New_game::start_again: {
        // A copy, because setup_again refers to the object in last_hosted, which start_local
        // replaces during play.
        const Local_game_setup again = setup_again();
        play(window, again, chosen);
        break;
    }
    default:
        break;
    }
}

void Window_game::leave(Game_window& window)
{
    window.end_session();
    hosted.reset();
    window.hide_score();
    window.game_changed();
}

}  // namespace hexmarch
