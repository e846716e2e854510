// The operator's pause and resume of a running game.

#include "protocol/extension_lines.h"
#include "server/server.h"

namespace hexmarch {

bool Server::pause_game()
{
    std::lock_guard guard(game_lock);
    if (!game_running || game_paused)
        return false;
    game_paused = true;
    queue_line_for_all(protocol::encode_game_paused());
    return true;
}

bool Server::resume_game()
{
    std::lock_guard guard(game_lock);
    if (!game_running || !game_paused)
        return false;
    game_paused = false;
    queue_line_for_all(protocol::encode_game_resumed());
    return true;
}

}  // namespace hexmarch
