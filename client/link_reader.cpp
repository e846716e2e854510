// The network loop's reading: the answer to "connect", then the boards from
// the back connection it accepts or, when the server chose one connection,
// from the command connection, carried out until "shut-down" or until the
// connection fails.

#include "client/server_link.h"

#include "common/error_box.h"
#include "common/exception.h"
#include "common/outermost.h"
#include "common/tcp_options.h"
#include "protocol/connect_reply.h"
#include "protocol/extension_lines.h"
#include "protocol/game_list.h"
#include "protocol/words.h"

#include <algorithm>
#include <cerrno>

namespace hexmarch {

void Server_link::guarded_reading(const std::function<void()>& body)
{
    bool quiet_end = false;
    const bool ran = run_guarded(Place::server_handler, [&] {
        try {
            body();
        } catch (...) {
            // Ended on purpose by leaving or closing: nothing to tell anyone.
            if (stopping) {
                quiet_end = true;
                return;
            }
            client.status.connection_lost();
            // Coming back to the seat by itself: nothing to tell yet.
            if (client.return_to_seat()) {
                quiet_end = true;
                return;
            }
            throw;
        }
    });
    if (!ran || quiet_end)
        reading_ended();
}

void Server_link::reading_ended()
{
    client.link_ended = true;
}

void Server_link::read_reply()
{
    command.async_read_some(asio::buffer(input), [this](const std::error_code& error, std::size_t count) {
        if (gave_up)
            return;
        guarded_reading([&] {
            if (error)
                no_reply();
            else
                take_reply_bytes(count);
        });
    });
}

void Server_link::take_reply_bytes(std::size_t count)
{
    // Line by line, so that the boards right behind the answer stay for the
    // reader that follows.
    for (std::size_t at = 0; at < count; ++at) {
        const char byte = input[at];
        if (byte == '\r')
            continue;
        if (byte != '\n') {
            if (reply_line.size() < protocol::longest_line)
                reply_line += byte;
            else
                reply_too_long = true;
            continue;
        }
        // Lines of a game chosen before the join (protocol/game_list.h).
        const protocol::Lobby_line lobby = protocol::parse_lobby_line(reply_line);
        if (lobby.kind == protocol::Lobby_line::Kind::refused) {
            reply_line.clear();
            release_writer();
            client.status.refused(lobby.refusal);
            reading_ended();
            return;
        }
        if (lobby.kind == protocol::Lobby_line::Kind::opened) {
            client.opened = lobby.number;
            reply_line.clear();
            continue;
        }
        protocol::Connect_reply reply = protocol::parse_connect_reply(reply_line);
        if (reply_too_long)
            reply.kind = protocol::Connect_reply::Kind::unreadable;
        reply_line.clear();
        reply_too_long = false;
        if (reply.kind == protocol::Connect_reply::Kind::blank)
            continue;
        reply_read(reply, std::string_view(input.data() + at + 1, count - at - 1));
        return;
    }
    read_reply();
}

void Server_link::reply_read(const protocol::Connect_reply& reply, std::string_view rest)
{
    release_writer();
    if (reply.kind != protocol::Connect_reply::Kind::unreadable && reply.side >= 0 && reply.side < sides) {
        {
            // The window thread reads own_side while it draws.
            std::lock_guard guard(client.board.cells_lock);
            client.board.own_side = reply.side;
        }
        client.side_stored = true;
        client.status.joined(reply.side);
    } else if (asked_to_watch && reply.kind != protocol::Connect_reply::Kind::unreadable &&
               reply.side == protocol::watcher_side) {
        client.status.watching();
    } else {
        // No side of ours: the link stays unjoined and says why; the
        // server connects back, or not, as it likes.
        client.status.reply_not_understood();
    }
    client.one_connection = reply.kind == protocol::Connect_reply::Kind::one_connection;
    // Whichever connection the boards take, they come in the form granted.
    client.compact_boards = reply.compact;
    if (reply.compact)
        reader.use_compact();
    if (!client.one_connection) {
        // A server that answers before it has the port cannot connect back;
        // the link listens all the same and waits.
        if (!listener.is_open())
            open_listener();
        accept_back_connection();
        return;
    }
    // Nothing may connect back now.
    close_listener();
    if (take_board_bytes(rest))
        read_boards(command);
}

void Server_link::no_reply()
{
    if (gave_up)
        return;
    release_writer();
    // Our server closes a seventh connection at once; a read cut short by
    // leaving says nothing.
    if (!stopping)
        client.status.server_full();
    reading_ended();
}

void Server_link::answer_overdue()
{
    // The server took the connection and never said which side is ours: a
    // program that is no game server, or one that hangs. The link ends.
    gave_up = true;
    client.status.no_answer();
    std::error_code ignored;
    command.shutdown(asio::socket_base::shutdown_receive, ignored);
    Exception silent("The server did not answer");
    silent.detail = "It took the connection but sent no reply to \"connect\" within " +
                    std::to_string(answer_limit.count()) + " seconds: is it a Hexmarch server?\n" +
                    server_line(client.server_host, client.server_port);
    error_box(silent.report());
    reading_ended();
}

void Server_link::accept_back_connection()
{
    listener.async_accept(back, [this](const std::error_code& error) {
        guarded_reading([&] {
            if (error) {
                errno = error.value();
                HEXMARCH_THROW(Sock_exception, "Unable to accept connection on socket");
            }
            // Only the server may connect back; anyone else that found the
            // port is closed, and the link waits on.
            std::error_code unknown;
            if (address_text(back.remote_endpoint(unknown)) != client.server_address) {
                back.close(unknown);
                accept_back_connection();
                return;
            }
            watch_for_silent_peer(static_cast<std::uintptr_t>(back.native_handle()));
            close_listener();
            read_boards(back);
        });
    });
}

void Server_link::set_wake_mark(asio::ip::tcp::socket& from, std::size_t mark)
{
    if (mark == wake_mark)
        return;
    wake_reader_at(static_cast<Native_socket>(from.native_handle()), mark);
    wake_mark = mark;
}

void Server_link::read_boards(asio::ip::tcp::socket& from)
{
    // Woken once the rest of a message is in, not for every piece of it. A
    // peer that stops inside a message is read all the same after a
    // second, so that broken bytes among what it sent are still reported.
    set_wake_mark(from, std::min(reader.bytes_to_come(), wake_mark_most));
    if (wake_mark > 1) {
        mark_timer.expires_after(std::chrono::seconds(1));
        mark_timer.async_wait([this, &from](const std::error_code& error) {
            if (!error)
                set_wake_mark(from, 1);
        });
    }
    from.async_read_some(asio::buffer(input), [this, &from](const std::error_code& error, std::size_t count) {
        mark_timer.cancel();
        guarded_reading([&] {
            if (error) {
                // Read right after the failed read, as errno would hold it.
                errno = error == asio::error::eof ? 0 : error.value();
                reader.connection_ended(peer_loss(errno));
            }
            if (take_board_bytes(std::string_view(input.data(), count)))
                read_boards(from);
        });
    });
}

bool Server_link::take_board_bytes(std::string_view bytes)
{
    while (!bytes.empty()) {
        const Back_reader::Step step = reader.take(bytes);
        bytes.remove_prefix(step.consumed);
        if (!step.whole) {
            if (step.consumed == 0)
                break;
            continue;
        }
        if (!carry_out_message())
            return false;
    }
    return true;
}

bool Server_link::carry_out_message()
{
    switch (reader.message().kind) {
    case protocol::Board_message::Kind::new_board:
        client.status.board_arrived(Status_clock::now());
        ++client.boards_read;
        // The window thread draws the whole board again.
        if (client.window != nullptr)
            client.window->post_repaint();
        break;
    case protocol::Board_message::Kind::update:
        client.status.update_arrived(Status_clock::now());
        ++client.updates_read;
        // The cells of one update are drawn together and shown once.
        if (client.board_window != nullptr && !reader.touched().empty())
            client.board_window->draw_cells(reader.touched());
        break;
    case protocol::Board_message::Kind::shut_down:
        client.leave_due = false;
        client.status.shut_down();
        reading_ended();
        return false;
    case protocol::Board_message::Kind::extension:
        // A secret: kept apart from what the status line shows.
        if (reader.message().extension == protocol::seat_token_word)
            client.seat_token(reader.message().fields);
        else
            client.status.extension_line(reader.message().extension, reader.message().fields);
        break;
    }
    return true;
}

}  // namespace hexmarch
