#pragma once
// One client program's state: the two connections to the server, the board
// copy, the pointer, the server-link thread and the command thread.
//
// Threads. The window thread calls start_server_link, send_connect, the input
// calls and stop_server_link; none of them waits on the network. Each only
// queues its line for the command thread, the only writer of command_socket
// once the link has started: it writes the lines in order and pauses after
// "disconnect" before it ends the connection. The server-link thread
// (server_handler, client/server_handler.cpp) is its only reader and the
// only user of board_socket: it reads the answer to "connect" into own_side
// (under cells_lock) and then the boards, from the back connection or, when
// the server took up the request for one connection
// (protocol/connect_reply.h), from the command connection. It writes every
// field of board. They meet at listen_port, at own_side and at the two
// calls of Client_window.
//
// Both threads are joined, not detached: end_server_link (the destructor's
// first step, and the window's before its picture goes) gives the command
// thread a moment to finish its lines, then wakes both threads by shutting
// their sockets down and waits for them; a link thread told to stop ends
// silently, without an error box. So no thread outlives what it draws into,
// in the program, in tests or under the sanitizers, and closing takes well
// under a second whatever the server does.

#include "client/board_window.h"
#include "client/client_window.h"
#include "client/game_status.h"
#include "common/socket.h"
#include "game/board.h"
#include "game/geometry.h"
#include "protocol/words.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace hexmarch {

using protocol::game_port;

// "Server: HOST, port PORT", the line a connection error adds to its detail.
std::string server_line(const std::string& host, std::int32_t port);

class Client {
public:
    // Binds the back connection's listener to a port the system chooses;
    // throws Sock_exception when it cannot.
    explicit Client(std::int32_t server_port = game_port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    std::string server_host = "localhost";
    // The name "connect" announces; empty: this computer's name.
    std::string player_name;
    // The command connection's peer, once it is made: the only address the
    // back connection is taken from (a stranger that finds the port is
    // closed). Written before the link threads start.
    std::string server_address;
    const std::int32_t server_port;
    Socket command_socket{-1};
    Socket board_socket{0};
    // The back connection's port once the link thread has read it; 0 before
    // and after "shut-down". While it is not 0 closing sends "disconnect".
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

    // Connects the command connection and starts the server-link thread and
    // the command thread. Without a server it throws the socket's error, its
    // detail ending in the line of server_line.
    void start_server_link();
    // "one-connection", then "connect NAME PORT"; the link thread reads the
    // reply into own_side (side_known). Does not wait. A connection closed
    // without a reply means the server is full.
    void send_connect();
    // On closing the window: "disconnect" while listen_port is not 0, a
    // pause for the server's "shut-down", then the command connection ends
    // (it closes with the Client, once the link thread has let go of it).
    void stop_server_link();
    // The reply to "connect" has been stored in own_side.
    bool side_known() const { return side_stored; }
    // The server chose to send the boards on the command connection.
    bool on_one_connection() const { return one_connection; }

    // Input from the window. Writes never throw: a lost server makes the
    // command stream bad and later commands are dropped.
    void pointer_moved(std::int32_t x, std::int32_t y);
    void send_mouse(int button, std::int32_t x, std::int32_t y);
    void send_key(std::uint32_t character);

    // Ends the command thread (after its lines, or within 0.3 s),
    // wakes the link thread and waits for both (the destructor's first step).
    // Must not run on a thread that the link thread may be waiting for, such
    // as the GUI thread that shows its error boxes.
    void end_server_link();

    // True once the link thread has ended, for any reason.
    bool server_link_ended() const { return link_ended; }

private:
    // One line for the command thread.
    struct Command_line {
        std::string text;
        bool reply_follows = false;  // "connect": the next line waits for the answer
        bool pause_after = false;    // "disconnect": the server's time to answer
    };
    void queue_line(Command_line line);
    void command_handler();
    void end_commands();

    void server_handler();
    void serve_back_connection();
    // Reads the answer to "connect": where the boards come from, or none
    // when the connection ended first.
    enum class Boards_way { none, back_connection, command_connection };
    Boards_way read_connect_reply();
    // Lets the command thread write the lines after "connect".
    void reply_done();

    std::thread link;
    std::mutex link_lock;  // link_stopping
    bool link_stopping = false;
    std::atomic<bool> link_ended{false};

    std::thread commands;
    std::mutex commands_lock;  // the fields below
    std::condition_variable commands_wake;
    std::deque<Command_line> command_queue;
    bool commands_closing = false;    // end the connection once the queue is done
    bool commands_abandoned = false;  // end now, whatever is left
    bool commands_ended = false;
    bool reply_read = false;  // the link thread has read the answer to "connect", or found none
    std::atomic<bool> side_stored{false};
    std::atomic<bool> one_connection{false};
    bool compact_boards = false;  // link thread: the answer granted the compact form
};

}  // namespace hexmarch
