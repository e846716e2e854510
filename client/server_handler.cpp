// The server-link thread: accepts the back connection and carries out the
// server's words until "shut-down" or until the connection fails.

#include "client/client.h"

#include "common/exception.h"
#include "common/fp_traps.h"
#include "common/outermost.h"
#include "protocol/words.h"

#include <string>

namespace hexmarch {

// The server's words on the back connection, compared exactly.
const Client::Board_command Client::board_commands[3] = {
    {protocol::new_board_word, &Client::on_new_board},
    {protocol::update_board_word, &Client::on_update_board},
    {protocol::shut_down_word, &Client::on_shut_down},
};

void Client::server_handler()
{
    enable_fp_traps();
    run_guarded(Place::server_handler, [this] {
        try {
            serve_back_connection();
        } catch (...) {
            // Woken on purpose by end_server_link: nothing to tell anyone.
            std::lock_guard guard(link_lock);
            if (link_stopping)
                return;
            throw;
        }
    });
    link_ended = true;
}

void Client::serve_back_connection()
{
    listen_port = board_socket.local_port();
    if (window != nullptr)
        window->post_connect();
    board_socket.listen_and_accept();

    std::string word;
    for (;;) {
        board_socket >> word;
        if (board_socket.fail())
            HEXMARCH_THROW(Sock_exception, "Lost socket IO stream");
        // Every row is compared; the words differ, so at most one runs.
        bool go_on = true;
        for (const Board_command& command : board_commands)
            if (word == command.word)
                go_on = (this->*command.handler)();
        if (!go_on)
            return;
    }
}

bool Client::on_new_board()
{
    board.read_board(board_socket);
    if (window != nullptr)
        window->post_repaint();
    return true;
}

bool Client::on_update_board()
{
    board.read_changes(board_socket);
    return true;
}

bool Client::on_shut_down()
{
    listen_port = 0;
    return false;
}

}  // namespace hexmarch
