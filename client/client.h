#pragma once
// One client program's state: the two connections to the server, the board
// copy, the pointer and the server-link thread.
//
// Threads. The window thread calls start_server_link, send_connect, the input
// calls and stop_server_link, and is the only user of command_socket. The
// server-link thread (server_handler, client/server_handler.cpp) is the only
// reader of board_socket and writes every field of board but own_side. They
// meet at listen_port, at own_side (written under cells_lock) and at the two
// calls of Client_window.
//
// The link thread is joined, not detached: end_server_link (the
// destructor's first step, and the window's before its picture goes) wakes
// it by shutting its sockets down and waits for it, and a link thread told
// to stop ends silently, without an error box. So no thread outlives what
// it draws into, in the program, in tests or under the sanitizers.

#include "client/board_window.h"
#include "client/client_window.h"
#include "client/game_status.h"
#include "common/socket.h"
#include "game/board.h"
#include "game/geometry.h"
#include "protocol/words.h"

#include <atomic>
#include <cstdint>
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
    const std::int32_t server_port;
    Socket command_socket{-1};
    Socket board_socket{0};
    // The back connection's port once the link thread has read it; 0 before
    // and after "shut-down". While it is not 0 closing sends "disconnect".
    std::atomic<std::int32_t> listen_port{0};
    Board board;
    Point pointer;  // last pointer position; window thread only
    // Set before start_server_link: where the link's requests and the
    // changed cells go (none: they are dropped).
    Client_window* window = nullptr;
    Board_window* board_window = nullptr;
    // What the status line shows; both threads write it (game_status.h).
    Game_status status;

    // Connects the command connection and starts the server-link thread.
    // Without a server it throws the socket's error, its detail ending in the
    // line of server_line.
    void start_server_link();
    // "connect NAME PORT", then the reply becomes own_side. Blocks until the
    // server answers; a connection closed without a reply means the server
    // is full.
    void send_connect();
    // On closing the window: "disconnect" while listen_port is not 0, a
    // pause for the server's "shut-down", then the command connection closes.
    void stop_server_link();

    // Input from the window. Writes never throw: a lost server makes the
    // command stream bad and later commands are dropped.
    void pointer_moved(std::int32_t x, std::int32_t y);
    void send_mouse(int button, std::int32_t x, std::int32_t y);
    void send_key(std::uint32_t character);

    // Wakes the link thread and waits for it (the destructor's first step).
    // Must not run on a thread that the link thread may be waiting for, such
    // as the GUI thread that shows its error boxes.
    void end_server_link();

    // True once the link thread has ended, for any reason.
    bool server_link_ended() const { return link_ended; }

private:
    void server_handler();
    void serve_back_connection();

    std::thread link;
    std::mutex link_lock;  // link_stopping
    bool link_stopping = false;
    std::atomic<bool> link_ended{false};
};

}  // namespace hexmarch
