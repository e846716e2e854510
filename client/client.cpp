#include "client/client.h"

#include "client/computer_name.h"
#include "client/input.h"
#include "common/exception.h"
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
    link = std::thread([this] { server_handler(); });
}

void Client::send_connect()
{
    command_socket << protocol::encode_connect(computer_name(), listen_port.load());
    std::int32_t side = 0;
    if (command_socket >> side) {
        // The link thread reads own_side while it draws.
        {
            std::lock_guard guard(board.cells_lock);
            board.own_side = side;
        }
        status.joined(side);
    } else {
        // Our server closes a seventh connection at once.
        status.server_full();
    }
}

void Client::stop_server_link()
{
    if (listen_port.load() != 0) {
        command_socket << protocol::encode_disconnect();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    command_socket.close_connection();
}

void Client::pointer_moved(std::int32_t x, std::int32_t y)
{
    pointer = pointer_position(x, y);
}

void Client::send_mouse(int button, std::int32_t x, std::int32_t y)
{
    pointer_moved(x, y);
    command_socket << mouse_line(button, pointer).c_str();
}

void Client::send_key(std::uint32_t character)
{
    command_socket << key_line(key_code(character), pointer).c_str();
}

void Client::end_server_link()
{
    if (!link.joinable())
        return;
    {
        std::lock_guard guard(link_lock);
        link_stopping = true;
    }
    // Wakes the thread wherever it waits, and fails every later accept.
    board_socket.shut_down();
    link.join();
}

}  // namespace hexmarch
