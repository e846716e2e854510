#pragma once
// One client program's state: the board copy, the pointer, what the status
// line shows, and the link to the server (client/server_link.h): one
// network loop thread that owns both connections.
//
// Threads. The window thread calls start_server_link, send_connect, the input
// calls and stop_server_link; after start_server_link none of them waits on
// the network: each hands its line to the network loop, the only writer of
// the command connection, which writes the lines in order and pauses after
// "disconnect" before it ends the connection. The loop is also the only
// reader: it reads the answer to "connect" into own_side (under cells_lock)
// and then the boards, from the back connection or, when the server took up
// the request for one connection (protocol/connect_reply.h), from the
// command connection; it writes every field of board. They meet at the
// atomics below, at own_side, at status and at the two calls of
// Client_window.
//
// The loop thread is joined, not detached: end_server_link (the destructor's
// first step, and the window's before its picture goes) gives the lines
// still queued a moment, then ends the loop and waits for its thread; a
// link told to stop ends silently, without an error box. So no thread
// outlives what it draws into, in the program, in tests or under the
// sanitizers, and closing takes well under a second whatever the server
// does.

#include "client/board_window.h"
#include "client/client_window.h"
#include "client/game_status.h"
#include "game/board.h"
#include "game/geometry.h"
#include "protocol/words.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hexmarch {

using protocol::game_port;

class Server_link;
class Seat_return;

// "Server: HOST, port PORT", the line a connection error adds to its detail.
std::string server_line(const std::string& host, std::int32_t port);

class Client {
public:
    explicit Client(std::int32_t server_port = game_port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    std::string server_host = "localhost";
    // The name "connect" announces; empty: this computer's name.
    std::string player_name;
    // Asks to watch, with no side: set before start_server_link.
    bool watch = false;
    // The lines that choose a game before the join (client/game_choice.h);
    // empty: the server's first. Set before start_server_link, with the
    // number of the game they join (0: the first, or one they open).
    std::string game_lines;
    std::int32_t chosen_game = 0;
    // What goes before the join: game_lines, or, coming back to a seat, the
    // game the seat is in (opening another, or a used nonce, would lose it).
    std::string lines_choosing_the_game() const;
    // The command connection's peer, once it is made: the only address the
    // back connection is taken from (a stranger that finds the port is
    // closed). Written before start_server_link returns.
    std::string server_address;
    const std::int32_t server_port;
    // The back connection's listening port while it listens; 0 when it does
    // not (yet, or any more).
    std::atomic<std::int32_t> listen_port{0};
    // Whole boards and updates stored so far, the empty updates too (a
    // computer player looks at the board once per update).
    std::atomic<int> boards_read{0};
    std::atomic<int> updates_read{0};
    Board board;
    Point pointer;  // last pointer position; window thread only
    // Set before start_server_link: where the link's requests and the
    // changed cells go (none: they are dropped).
    Client_window* window = nullptr;
    Board_window* board_window = nullptr;
    // What the status line shows; both threads write it (game_status.h).
    Game_status status;

    // Connects the command connection (giving up after connect_limit with
    // "No answer from HOST port N") and starts the network loop. Without a
    // server it throws Sock_exception, its detail ending in the line of
    // server_line; the link is then never started.
    void start_server_link();
    // The same without waiting: the loop thread looks up the host and
    // connects, then calls failed, from that thread, with what
    // start_server_link would throw. Success shows as post_connect.
    void start_server_link_in_background(std::function<void(std::exception_ptr)> failed);
    // "one-connection", then "connect NAME"; the loop reads the reply into
    // own_side (side_known). It opens the back connection's listener and
    // sends its port only when the server does not grant one connection
    // (protocol/connect_reply.h). Does not wait. A connection closed without
    // a reply means the server is full.
    void send_connect();
    // On closing the window: "disconnect" while disconnect_due, a pause for
    // the server's "shut-down", then the command connection ends.
    void stop_server_link();
    // The reply to "connect" has been stored in own_side.
    bool side_known() const { return side_stored; }
    // The server chose to send the boards on the command connection.
    bool on_one_connection() const { return one_connection; }
    // The server granted the compact form of the boards.
    bool on_compact_boards() const { return compact_boards; }
    // The server counts this client until it leaves: from the command
    // connection's start until "shut-down".
    bool disconnect_due() const { return leave_due; }

    // Input from the window. Never throws: a lost server ends the command
    // connection and later commands are dropped.
    void pointer_moved(std::int32_t x, std::int32_t y);
    void send_mouse(int button, std::int32_t x, std::int32_t y);
    void send_key(std::uint32_t character);
    // The game this client opened (its game_lines asked for a new one); 0
    // for none. Only its opener may start it: "start-game".
    std::int32_t opened_game() const { return opened; }
    void start_opened_game();

    // Ends the command connection (after its lines, or within 0.3 s), ends
    // the loop and waits for its thread (the destructor's first step).
    // Must not run on a thread that the loop may be waiting for, such as
    // the GUI thread that shows its error boxes.
    void end_server_link();

    // True once the reading of the server's messages has ended, for any
    // reason, and the client is not coming back to its seat
    // (client/seat_return.h).
    bool server_link_ended() const;

private:
    friend class Server_link;
    friend class Seat_return;
    // The link thread: the server's seat token; the connection was lost,
    // and true when the client comes back to its seat by itself.
    void seat_token(const std::vector<std::string>& fields);
    bool return_to_seat();
    // The link is made anew on a return; link_lock guards the pointer
    // against the callers' threads while it is.
    std::mutex link_lock;
    std::unique_ptr<Server_link> link;
    std::unique_ptr<Seat_return> seat;
    std::atomic<bool> side_stored{false};
    std::atomic<bool> one_connection{false};
    std::atomic<bool> compact_boards{false};
    std::atomic<bool> leave_due{false};
    std::atomic<bool> link_ended{false};
    std::atomic<std::int32_t> opened{0};
};

}  // namespace hexmarch
