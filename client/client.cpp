#include "client/client.h"

#include "client/computer_name.h"
#include "client/input.h"
#include "common/exception.h"
#include "protocol/connect_reply.h"
#include "protocol/encode.h"

#include <chrono>

namespace hexmarch {

std::string server_line(const std::string& host, std::int32_t port)
{
    return "Server: " + host + ", port " + std::to_string(port);
}

Client::Client(std::int32_t port) : server_port(port) {}

Client::~Client()
{
    end_server_link();
}

void Client::start_server_link()
{
    try {
        command_socket.connect_to(server_host.c_str(), server_port);
    } catch (Sock_exception& error) {
        // The socket's text does not say which server was tried.
        error.detail += "\n" + server_line(server_host, server_port);
        throw;
    }
    server_address = command_socket.peer_address();
    commands = std::thread([this] { command_handler(); });
    link = std::thread([this] { server_handler(); });
}

void Client::send_connect()
{
    // One write: a server that grants the requests must see them first.
    // The link thread reads the answer.
    queue_line({protocol::encode_one_connection() + protocol::encode_compact_boards() +
                    protocol::encode_connect(player_name.empty() ? computer_name() : player_name, listen_port.load()),
                true, false});
}

void Client::stop_server_link()
{
    if (listen_port.load() != 0)
        queue_line({protocol::encode_disconnect(), false, true});
    std::lock_guard guard(commands_lock);
    commands_closing = true;
    commands_wake.notify_all();
}

void Client::pointer_moved(std::int32_t x, std::int32_t y)
{
    pointer = pointer_position(x, y);
}

void Client::send_mouse(int button, std::int32_t x, std::int32_t y)
{
    pointer_moved(x, y);
    queue_line({mouse_line(button, pointer), false, false});
}

void Client::send_key(std::uint32_t character)
{
    queue_line({key_line(key_code(character), pointer), false, false});
}

void Client::end_server_link()
{
    end_commands();
    if (!link.joinable())
        return;
    {
        std::lock_guard guard(link_lock);
        link_stopping = true;
    }
    // Wakes the thread wherever it waits, and fails every later accept.
    board_socket.shut_down();
    command_socket.shut_down();
    link.join();
}

}  // namespace hexmarch
