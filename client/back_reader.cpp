/*
 * Feeds the server's bytes to a decoder and stores each finished board or update in the client's
 * Board. Each call to take handles at most one message and reports how many bytes it used, so the
 * caller goes on from there. Unreadable bytes and a lost connection both end in an exception.
 */
#include "client/back_reader.h"

#include "common/exception.h"

#include <string>

namespace hexmarch {
namespace {

// What the player is told, beside the socket's own words, when the boards
// stop.
std::string plain_reason(Peer_loss how)
{
    switch (how) {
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

}  // namespace

Back_reader::Back_reader(Board& client_board) : board(client_board), decoder(true, protocol::Records::in_place)
{
    // Room for every cell once, so an update that lists each cell at most once needs no
    // allocation.
    touched_cells.reserve(cell_count);
}

Back_reader::Step Back_reader::take(std::string_view bytes)
{
    const protocol::Decode_result result = decoder.decode(bytes);
    if (result.status == protocol::Decode_status::malformed) {
        Exception failure("Data transmission sync lost");
        failure.plain = "The server sent what this window cannot read, so the game's connection ended: is it a "
                        "Hexmarch server?";
        throw_at(failure, __FILE__, __LINE__);
    }
    // The bytes used still count here, though no message is finished and the board is unchanged.
    if (result.status == protocol::Decode_status::need_more)
        return {result.consumed, false};
    const protocol::Board_message& message = decoder.message();
    if (message.kind == protocol::Board_message::Kind::new_board) {
        if (message.compact)
            board.store_compact_board(message.header, message.deltas);
        else
            board.store_board(message.header, decoder.record_bytes());
    } else if (message.kind == protocol::Board_message::Kind::update) {
        // Emptied first, or cells of the previous update would still be listed; clearing keeps the
        // reserved room.
        touched_cells.clear();
        if (message.compact)
            board.store_compact_update(message.deltas, touched_cells);
        else
            board.store_update(decoder.record_bytes(), touched_cells);
    }
    // A message of another kind leaves the board alone but still counts as finished.
    return {result.consumed, true};
}

void Back_reader::connection_ended(Peer_loss how) const
{
    // The decoder knows whether the stream stopped between two messages or partway through one,
    // which picks the wording.
    Sock_exception lost(decoder.between_messages() ? "Lost socket IO stream" : "Socket binary read failed");
    const std::string reason = plain_reason(how);
    // Peer_loss::other has no reason to add, so the detail then stays as the exception made it.
    if (!reason.empty())
        lost.detail += "\n" + reason;
    lost.plain = "The connection to the server was lost: the server may have ended, or the network failed";
    throw_at(lost, __FILE__, __LINE__);
}

}  // namespace hexmarch
