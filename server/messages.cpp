#include "server/messages.h"

#include "common/exception.h"

namespace hexmarch {
namespace {

template <class Write_payload>
bool send_message(Socket& back_connection, const char* word, Write_payload write_payload)
{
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

bool send_whole_board(Socket& back_connection, const Board& board)
{
    return send_message(back_connection, new_board_word, [&] { board.write_board(back_connection); });
}

bool send_update(Socket& back_connection, const Board& board)
{
    return send_message(back_connection, update_board_word, [&] { board.write_changes(back_connection); });
}

bool send_shut_down(Socket& back_connection)
{
    return send_message(back_connection, shut_down_word, [] {});
}

}  // namespace hexmarch
