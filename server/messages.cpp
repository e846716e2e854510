#include "server/messages.h"

#include "common/exception.h"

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

template <class Write_payload>
bool send_message(Socket& back_connection, std::chrono::milliseconds limit, const char* word,
                  Write_payload write_payload)
{
    const Message_deadline deadline(back_connection, limit);
    back_connection << word;
    if (!back_connection)
        return false;
    try {
        write_payload();
    } catch (const Exception&) {
        return false;
    }
    // A payload of text only (an update of no cells) fails without a throw.
    return static_cast<bool>(back_connection);
}

}  // namespace

bool send_whole_board(Socket& back_connection, const Board& board, std::chrono::milliseconds limit)
{
    return send_message(back_connection, limit, new_board_word, [&] { board.write_board(back_connection); });
}

bool send_update(Socket& back_connection, const Board& board, std::chrono::milliseconds limit)
{
    return send_message(back_connection, limit, update_board_word, [&] { board.write_changes(back_connection); });
}

bool send_shut_down(Socket& back_connection, std::chrono::milliseconds limit)
{
    return send_message(back_connection, limit, shut_down_word, [] {});
}

}  // namespace hexmarch
