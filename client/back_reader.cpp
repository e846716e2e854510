#include "client/back_reader.h"

#include "common/connection.h"
#include "common/exception.h"

#include <string_view>

namespace hexmarch {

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
                    HEXMARCH_THROW(Sock_exception, "Lost socket IO stream");
                HEXMARCH_THROW(Sock_exception, "Socket binary read failed");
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
            board.store_board(message.header, message.records);
        } else if (message.kind == protocol::Board_message::Kind::update) {
            touched_cells.clear();
            board.store_update(message.records, touched_cells);
        }
        return message.kind;
    }
}

}  // namespace hexmarch
