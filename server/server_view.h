#pragma once
// Where the server shows what its threads change: the control panel window,
// the console, or a test's recorder.

#include <string>

namespace hexmarch {

class Server_view {
public:
    virtual ~Server_view() = default;
    // Called from any of the server's threads, one call at a time, never
    // while the game lock is held. Must not wait for another thread (the
    // window queues the text to its own thread).
    virtual void show_player_count(int count) = 0;
    // The side held cells in this game and holds none now.
    virtual void show_side_out(int side) = 0;
    // The side alone holds cells, or holds the most at the time limit
    // (at_time_limit): the game has stopped. name is the player's as the
    // clients show it.
    virtual void show_winner(int side, const std::string& name, bool at_time_limit) = 0;
};

}  // namespace hexmarch
