#pragma once
// The computer player's program state: one client link to the server (the
// window client's own: command connection, listening port, back connection,
// the same record reader and explore reveal), the brain's state, and the
// loop that turns each update of the board into presses sent as "mouse" and
// "key" lines with pixel positions.
//
// Threads. run() is called once, from the program's main thread, which is
// the only sender on the command connection and the only caller of the
// brain. The client's network loop only raises the flag below and counts
// what it read (client.h); the board itself is read under its cells_lock.

#include "bot/bot_command_line.h"
#include "bot/brain.h"
#include "client/client.h"
#include "client/client_window.h"

#include <atomic>
#include <functional>

namespace hexmarch {

class Bot_player : private Client_window {
public:
    explicit Bot_player(const Bot_command_line& options);

    // Joins the server and plays until "shut-down" (0), a lost, absent or
    // full server, one that does not answer "connect" within 15 s or whose
    // answer gives no side (1, with the reason on the error box), or until stop_requested
    // returns true (0, after "disconnect"). stop_requested also paces the
    // loop: it is called about every 20 ms and may wait that long.
    int run(const std::function<bool()>& stop_requested);

private:
    void post_connect() override;
    void post_repaint() override {}

    void play_update();

    Bot_command_line options;
    Client client;
    Brain_state brain;
    std::atomic<bool> connect_due{false};
    int boards_seen = 0;
    int updates_seen = 0;
};

}  // namespace hexmarch
