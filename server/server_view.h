#pragma once
// Where the server shows what its threads change: the control panel window,
// the console, or a test's recorder.

namespace hexmarch {

class Server_view {
public:
    virtual ~Server_view() = default;
    // Called from any of the server's threads, one call at a time, never
    // while the game lock is held. Must not wait for another thread (the
    // window queues the text to its own thread).
    virtual void show_player_count(int count) = 0;
};

}  // namespace hexmarch
