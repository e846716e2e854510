#include "client/back_reader.h"

#include "common/connection.h"
#include "common/exception.h"

#include <cerrno>
#include <string>
#include <string_view>

namespace hexmarch {
namespace {

// What the player is told, beside the socket's own words, when the boards
// stop: read right after the failed read, while errno still holds why.
std::string plain_reason()
{
    switch (peer_loss(errno)) {
    case Peer_loss::ended:
        return "The server ended the connection.";
    case Peer_loss::silent:
        return "The server has stopped answering: nothing came back from it for about 15 seconds. Its computer, or "
               "the network between, may have gone away.";
    case Peer_loss::reset:
        return "The server's computer reset the connection (the server may have stopped).";
    case Peer_loss::other:
        break;
    }
    return "";
}

[[noreturn]] void throw_lost(const char* message, int line)
{
    const std::string reason = plain_reason();
    Sock_exception lost(message);
    if (!reason.empty())
        lost.detail += "\n" + reason;
    throw_at(lost, __FILE__, line);
}

}  // namespace

Back_reader::Back_reader(Connection& back_connection, Board& client_board)
    : connection(back_connection), board(client_board), decoder(true)
{
    touched_cells.reserve(cell_count);
}

protocol::Board_message::Kind Back_reader::next()
{
    for (;;) {
        if (begin == end) {
            const long received = connection.read_some(buffer.data(), static_cast<long>(buffer.size()));
            if (received <= 0) {
                if (decoder.between_messages())
                    throw_lost("Lost socket IO stream", __LINE__);
                throw_lost("Socket binary read failed", __LINE__);
            }
            begin = 0;
            end = static_cast<std::size_t>(received);
        }
        const protocol::Decode_result result = decoder.decode(std::string_view(buffer.data() + begin, end - begin));
        begin += result.consumed;
        if (result.status == protocol::Decode_status::malformed)
            HEXMARCH_THROW(Exception, "Data transmission sync lost");
        if (result.status == protocol::Decode_status::need_more)
            continue;
        const protocol::Board_message& message = decoder.message();
        if (message.kind == protocol::Board_message::Kind::new_board) {
            if (message.compact)
                board.store_compact_board(message.header, message.deltas);
            else
                board.store_board(message.header, message.records);
        } else if (message.kind == protocol::Board_message::Kind::update) {
            touched_cells.clear();
            if (message.compact)
                board.store_compact_update(message.deltas, touched_cells);
            else
                board.store_update(message.records, touched_cells);
        }
        return message.kind;
    }
}

}  // namespace hexmarch
