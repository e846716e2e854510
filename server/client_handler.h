#pragma once
// One client's command connection, read by a thread of its own: "connect"
// (reply with the slot number, open the back connection), "key" and "mouse"
// (applied to the board with the slot as the side), "disconnect". Words
// that are no command are skipped, and with them the fields of unknown
// messages, one word at a time. A client that sent "one-connection" before
// "connect" gets its answer and its boards on the command connection
// (protocol/connect_reply.h), and no back connection is opened.
//
// However the handler ends (a "disconnect", a failed read, a back connection
// that cannot be opened), it frees its slot, closes its back connection and
// counts its client out before it closes its command connection.

#include "common/socket.h"
#include "game/player_view.h"
#include "server/back_connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace hexmarch {

class Server;

// The handler thread's body, with its outermost handler.
void run_client_handler(Server& server, int slot, std::shared_ptr<Socket> command);

class Client_handler {
public:
    // command: the accepted command connection, shared with the slot.
    Client_handler(Server& server, int slot, std::shared_ptr<Socket> command);
    // Reads and carries out commands until the client leaves or fails.
    void run();

private:
    enum class Next { read_on, end };
    Next connect();
    Next disconnect();
    Next key();
    Next mouse();
    Next ask_one_connection();
    Next ask_compact_boards();

    struct Command {
        std::string_view word;
        Next (Client_handler::*carry_out)();
    };
    static const Command commands[];

    void serve();
    void finish();
    bool read_three(std::int32_t& first, std::int32_t& x, std::int32_t& y);
    Board_form form() const { return compact_asked ? Board_form::compact : Board_form::full; }

    Server& server;
    const int slot;
    std::shared_ptr<Socket> command_socket;
    Socket& command;
    // Where the command connection came from: the back connection goes there.
    std::string peer_address;
    std::string announced_name;  // read, kept, never used to connect
    std::shared_ptr<Back_connection> leaving_back_connection;
    bool one_connection_asked = false;
    bool compact_asked = false;
};

}  // namespace hexmarch
