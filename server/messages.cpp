#include "server/messages.h"

#include "common/exception.h"
#include "protocol/encode.h"

namespace hexmarch {
namespace {

// The deadline covers one message and goes with it, however it ends.
class Message_deadline {
public:
    Message_deadline(Socket& connection, std::chrono::milliseconds limit) : socket(connection)
    {
        socket.set_write_deadline(std::chrono::steady_clock::now() + limit);
    }
    ~Message_deadline() { socket.clear_write_deadline(); }
    Message_deadline(const Message_deadline&) = delete;
    Message_deadline& operator=(const Message_deadline&) = delete;

private:
    Socket& socket;
};

// The word's line, then the rest of the message. Two writes, so that a peer
// that has gone (its reset answers the first) fails this message, not the
// next one, as a drop at Start expects.
bool send_message(Socket& back_connection, std::chrono::milliseconds limit, const std::string& message)
{
    const Message_deadline deadline(back_connection, limit);
    const std::size_t line_end = message.find('\n') + 1;
    try {
        back_connection.write_binary(message.data(), static_cast<std::int32_t>(line_end));
        if (line_end < message.size())
            back_connection.write_binary(message.data() + line_end, static_cast<std::int32_t>(message.size() - line_end));
    } catch (const Exception&) {
        return false;
    }
    return true;
}

}  // namespace

bool send_whole_board(Socket& back_connection, const Board& board, std::chrono::milliseconds limit)
{
    return send_message(back_connection, limit, board.encode_board());
}

bool send_update(Socket& back_connection, const Board& board, std::chrono::milliseconds limit)
{
    return send_message(back_connection, limit, board.encode_changes());
}

bool send_shut_down(Socket& back_connection, std::chrono::milliseconds limit)
{
    return send_message(back_connection, limit, protocol::encode_shut_down());
}

}  // namespace hexmarch
