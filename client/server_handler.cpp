// The server-link thread: reads the answer to "connect", takes the boards
// from the back connection it accepts or, when the server chose one
// connection, from the command connection, and carries out the server's
// messages until "shut-down" or until the connection fails.

#include "client/back_reader.h"
#include "client/board_window.h"
#include "client/client.h"

#include "common/connection.h"
#include "common/exception.h"
#include "common/fp_traps.h"
#include "common/outermost.h"
#include "protocol/connect_reply.h"
#include "protocol/words.h"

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
    Connection* boards = &command_socket.connection();
    const Boards_way way = read_connect_reply();
    reply_done();
    switch (way) {
    case Boards_way::none: {
        // Our server closes a seventh connection at once; a read cut short
        // by closing says nothing.
        std::lock_guard guard(link_lock);
        if (!link_stopping)
            status.server_full();
        return;
    }
    case Boards_way::back_connection:
        // Only the server may connect back; anyone else that found the
        // port is closed, and the link waits on.
        for (;;) {
            board_socket.listen_and_accept();
            if (board_socket.peer_address() == server_address)
                break;
            board_socket.close_connection();
        }
        boards = &board_socket.connection();
        break;
    case Boards_way::command_connection:
        // Nothing may connect back now.
        board_socket.listener().shut_down();
        break;
    }

    Back_reader reader(*boards, board);
    if (compact_boards)
        reader.use_compact();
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

Client::Boards_way Client::read_connect_reply()
{
    // Line by line out of the connection's own buffer, so that the boards
    // right behind the answer stay there for the reader that follows.
    Connection& command = command_socket.connection();
    char line[protocol::longest_line + 1];
    for (;;) {
        int stored = 0;
        if (!command.read_line(line, static_cast<int>(protocol::longest_line), stored))
            return Boards_way::none;
        const protocol::Connect_reply reply = protocol::parse_connect_reply(std::string_view(line, stored));
        if (reply.kind == protocol::Connect_reply::Kind::blank)
            continue;
        if (reply.kind != protocol::Connect_reply::Kind::unreadable && reply.side >= 0 && reply.side < sides) {
            {
                // The window thread reads own_side while it draws.
                std::lock_guard guard(board.cells_lock);
                board.own_side = reply.side;
            }
            side_stored = true;
            status.joined(reply.side);
        } else {
            // No side of ours: the link stays unjoined and says why; the
            // server connects back, or not, as it likes.
            status.reply_not_understood();
        }
        one_connection = reply.kind == protocol::Connect_reply::Kind::one_connection;
        compact_boards = reply.compact;
        return one_connection ? Boards_way::command_connection : Boards_way::back_connection;
    }
}

}  // namespace hexmarch
