#include "bot/bot_player.h"

#include "client/game_choice.h"
#include "common/error_box.h"
#include "common/exception.h"

#include <random>

namespace hexmarch {
namespace {

// Why the computer player cannot play on, from the link's state; none while
// it can. A silent server the link has reported itself, on ending.
const char* join_problem(Link_state link)
{
    switch (link) {
    case Link_state::full:
        return "The server has no side free for another player.";
    case Link_state::garbled:
        return "The server's answer to \"connect\" gave no side to play: is it a Hexmarch server?";
    case Link_state::refused:
        return "The server refused the game asked for.";
    default:
        return nullptr;
    }
}

}  // namespace

Bot_player::Bot_player(const Bot_command_line& command_line)
    : options(command_line), client(command_line.port), brain(make_brain_state(command_line.level, 0))
{
    client.server_host = options.host;
    client.player_name = options.name;
    client.window = this;
}

void Bot_player::post_connect() { connect_due = true; }

int Bot_player::run(const std::function<bool()>& stop_requested)
{
    if (options.game > 0 || !options.password.empty()) {
        const std::int32_t game = options.game > 0 ? options.game : 1;
        std::string nonce;
        if (!options.password.empty()) {
            // The proof needs a nonce of the server's, which comes with its list.
            const Fetched_games fetched = fetch_games(options.host, options.port);
            if (!fetched.ok) {
                error_box(fetched.problem + "\n" + server_line(options.host, options.port));
                return 1;
            }
            nonce = fetched.list.nonce;
        }
        client.game_lines = join_game_lines(game, options.password, nonce);
        client.chosen_game = game;
    }
    try {
        client.start_server_link();
    } catch (const Exception& error) {
        error_box(box_text(error));
        return 1;
    }
    for (;;) {
        if (stop_requested()) {
            client.stop_server_link();
            client.end_server_link();
            return 0;
        }
        // Before the link's end: the link ends once it knows the server is
        // full; an answer that gives no side leaves nothing to play.
        if (const char* problem = join_problem(client.status.facts().link)) {
            const auto facts = client.status.facts();
            error_box((facts.link == Link_state::refused ? refusal_text(facts.refusal) : std::string(problem)) + "\n" +
                      server_line(options.host, options.port));
            client.stop_server_link();
            return 1;
        }
        if (client.server_link_ended())
            break;
        // Again after each return to the seat (client/seat_return.h).
        if (connect_due.exchange(false))
            client.send_connect();
        if (boards_seen != client.boards_read) {
            // A new game: what the brain remembered was of the old board.
            boards_seen = client.boards_read;
            brain = make_brain_state(options.level, std::random_device{}());
        }
        // An update without changes is a tick too: the brain may act on a
        // board where nothing moves.
        if (boards_seen > 0 && client.side_known() && updates_seen != client.updates_read) {
            // Several updates since the last look are one look at the latest.
            updates_seen = client.updates_read;
            play_update();
        }
    }
    // The link has ended: after "shut-down" nothing is due; otherwise the
    // server was lost, or never answered, and the link has said so.
    const bool shut_down = !client.disconnect_due();
    client.stop_server_link();
    return shut_down ? 0 : 1;
}

void Bot_player::play_update()
{
    std::vector<Player_command> presses;
    {
        std::lock_guard guard(client.board.cells_lock);
        presses = decide(client.board, client.board.own_side, brain);
    }
    for (const Player_command& press : presses) {
        if (press.kind == Player_command::Kind::mouse) {
            client.send_mouse(press.code, press.at.x, press.at.y);
        } else {
            client.pointer_moved(press.at.x, press.at.y);
            client.send_key(static_cast<std::uint32_t>(press.code));
        }
    }
}

}  // namespace hexmarch
