// The server-link thread: accepts the back connection and carries out the
// server's messages until "shut-down" or until the connection fails.

#include "client/back_reader.h"
#include "client/board_window.h"
#include "client/client.h"

#include "common/exception.h"
#include "common/fp_traps.h"
#include "common/outermost.h"

namespace hexmarch {

void Client::server_handler()
{
    enable_fp_traps();
    run_guarded(Place::server_handler, [this] {
        try {
            serve_back_connection();
        } catch (...) {
            // Woken on purpose by end_server_link: nothing to tell anyone.
            {
                std::lock_guard guard(link_lock);
                if (link_stopping)
                    return;
            }
            status.connection_lost();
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
    // Only the server may connect back; anyone else that found the port is
    // closed, and the link waits on.
    for (;;) {
        board_socket.listen_and_accept();
        if (board_socket.peer_address() == server_address)
            break;
        board_socket.close_connection();
    }

    Back_reader reader(board_socket.connection(), board);
    for (;;) {
        switch (reader.next()) {
        case protocol::Board_message::Kind::new_board:
            status.board_arrived(Status_clock::now());
            ++boards_read;
            // The window thread draws the whole board again.
            if (window != nullptr)
                window->post_repaint();
            break;
        case protocol::Board_message::Kind::update:
            status.update_arrived(Status_clock::now());
            ++updates_read;
            // The cells of one update are drawn together and shown once.
            if (board_window != nullptr && !reader.touched().empty())
                board_window->draw_cells(reader.touched());
            break;
        case protocol::Board_message::Kind::shut_down:
            listen_port = 0;
            status.shut_down();
            return;
        case protocol::Board_message::Kind::extension:
            status.extension_line(reader.message().extension, reader.message().fields);
            break;
        }
    }
}

}  // namespace hexmarch
