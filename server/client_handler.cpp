#include "server/client_handler.h"

#include "common/connection.h"
#include "common/exception.h"
#include "common/fp_traps.h"
#include "common/outermost.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"
#include "protocol/extension_lines.h"
#include "protocol/words.h"
#include "server/server.h"
#include "server/word_reader.h"

#include <chrono>
#include <thread>

namespace hexmarch {
const Client_handler::Command Client_handler::commands[] = {
    {protocol::connect_word, &Client_handler::connect},
    {protocol::disconnect_word, &Client_handler::disconnect},
    {protocol::key_word, &Client_handler::key},
    {protocol::mouse_word, &Client_handler::mouse},
    {protocol::one_connection_word, &Client_handler::ask_one_connection},
    {protocol::compact_boards_word, &Client_handler::ask_compact_boards},
};

void run_client_handler(Server& server, int slot, std::shared_ptr<Socket> command)
{
    enable_fp_traps();
    run_guarded(
        Place::client_handler,
        [&] {
            Client_handler handler(server, slot, std::move(command));
            handler.run();
        },
        [&server](const std::string& text) { server.peer_reports.report(text); });
}

Client_handler::Client_handler(Server& owner, int slot_number, std::shared_ptr<Socket> command_connection)
    : server(owner), slot(slot_number), command_socket(std::move(command_connection)), command(*command_socket)
{
}

void Client_handler::run()
{
    try {
        serve();
    } catch (...) {
        // The slot is freed before the error box, which may wait for the
        // operator: a failing client must not hold a slot meanwhile.
        finish();
        throw;
    }
    finish();
}

void Client_handler::serve()
{
    peer_address = command.peer_address();
    std::string word;
    while (read_word(command, word)) {
        Next next = Next::read_on;
        for (const Command& row : commands)
            if (word == row.word)
                next = (this->*row.carry_out)();
        if (next == Next::end)
            return;
    }
}

void Client_handler::finish()
{
    // The slot lets go of the command connection before it is closed, so
    // that nobody shuts down a connection that is gone.
    server.release_slot(slot);
    leaving_back_connection.reset();
    if (one_connection_asked) {
        // A writer may still hold it (Exit waits for every queue): it is
        // ended here and closed by whoever lets go of it last.
        command.shut_down();
    } else {
        command.close_connection();
    }
    server.show_player_count();
}

Client_handler::Next Client_handler::connect()
{
    // From here on the connection is no silent one, whatever follows.
    server.note_connect_said(slot);
    if (!read_word(command, announced_name))
        return Next::end;
    std::int32_t port = 0;
    if (!(command >> port)) {
        if (command.bad())
            return Next::end;
        // Not a number: it counts as 0, and the back connection fails.
        port = 0;
        command.clear();
    }
    if (one_connection_asked) {
        // Nothing to connect to: the port is not needed.
        server.record_connect_here(slot, announced_name, form());
        server.show_player_count();
        return Next::read_on;
    }
    command << (compact_asked ? protocol::encode_compact_side(slot, false) : protocol::encode_connect_reply(slot));
    if (port < 0 || port > 65535)
        HEXMARCH_THROW(Exception, "Back connection port out of range");
    // Only to the peer that is talking to us, whatever name it announced:
    // no client can make the server connect to a third party. Limited, so
    // that a client announcing a port that never answers cannot keep this
    // handler, and the exit waiting for it, for minutes.
    // Nor to this server's own listener, where the back connection would
    // take a second slot for the same client.
    if (port == server.port() && is_own_address(peer_address))
        HEXMARCH_THROW(Exception, "Back connection would reach this server");
    Connection connection = Connection::connect(peer_address.c_str(), port, server.write_limit());
    server.record_connect(slot, server.open_back_connection(std::move(connection), command_socket), announced_name,
                          form());
    server.show_player_count();
    return Next::read_on;
}

Client_handler::Next Client_handler::disconnect()
{
    leaving_back_connection = server.leave_with_shut_down(slot);
    if (leaving_back_connection)
        leaving_back_connection->wait_written(std::chrono::steady_clock::now() + server.write_limit());
    // Gives the client time to read "shut-down" before the connections close.
    std::this_thread::sleep_for(std::chrono::milliseconds(server.settings.leave_pause_ms));
    return Next::end;
}

Client_handler::Next Client_handler::ask_one_connection()
{
    // Where the boards cannot be written beside the handler's reads, the
    // word is skipped as a server that knows none skips it: the client then
    // takes the back connection.
    one_connection_asked = reads_beside_deadline_writes();
    return Next::read_on;
}

Client_handler::Next Client_handler::ask_compact_boards()
{
    compact_asked = true;
    return Next::read_on;
}

bool Client_handler::read_three(std::int32_t& first, std::int32_t& x, std::int32_t& y)
{
    // A field that is no number fails the stream: the command is not applied
    // and the next read ends the handler.
    return static_cast<bool>(command >> first >> x >> y);
}

Client_handler::Next Client_handler::key()
{
    std::int32_t code = 0, x = 0, y = 0;
    if (read_three(code, x, y))
        server.player_command([&](Board& board) { board.key_command(slot, code, x, y); });
    return Next::read_on;
}

Client_handler::Next Client_handler::mouse()
{
    std::int32_t button = 0, x = 0, y = 0;
    if (read_three(button, x, y))
        server.player_command([&](Board& board) { board.mouse_command(slot, button, x, y); });
    return Next::read_on;
}

}  // namespace hexmarch
