// The boards' reader on bytes as the network loop hands them over:
// messages that share one block or straddle blocks, the cells each update
// reports, and how the stream may end.
#include "client/back_reader.h"
#include "common/exception.h"
#include "game/board.h"
#include "game/cell_record.h"
#include "protocol/encode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace hexmarch;
using Kind = protocol::Board_message::Kind;

namespace {

// One update message holding the cells' records in the order given; an empty list gives an update
// with no records.
std::string update_of(std::vector<Cell> cells)
{
    std::vector<protocol::Cell_record> records;
    for (const Cell& cell : cells)
        records.push_back(record_of(cell));
    return protocol::encode_update(records);
}

// Feeds the pieces in turn and lists the messages read, as the loop does.
std::vector<Kind> read_pieces(Back_reader& reader, const std::vector<std::string_view>& pieces,
                              const std::function<void(Kind)>& seen = {})
{
    std::vector<Kind> kinds;
    for (std::string_view piece : pieces) {
        // A piece may hold several messages or only part of one, so the reader is called until the
        // piece is used up. This relies on take consuming at least one byte or throwing; otherwise
        // the loop would not end.
        while (!piece.empty()) {
            const Back_reader::Step step = reader.take(piece);
            piece.remove_prefix(step.consumed);
            if (step.whole) {
                kinds.push_back(reader.message().kind);
                // Called before the next take, while the board and touched() still show the state
                // just after this message.
                if (seen)
                    seen(reader.message().kind);
            }
        }
    }
    return kinds;
}

TEST(Back_reader, MessagesInOneBlockOrSplitAnywhereAreReadWholeAndInOrder)
{
    auto server = std::make_unique<Board>();
    server->cell(3, 2).height = 44;
    // A copy: the server's own cell keeps its old values, so troops of 12 can reach the client's
    // board only through the update.
    Cell changed = server->cell(9, 9);
    changed.owner = 1;
    changed.troops = 12;
    Cell other = server->cell(0, 27);
    other.owner = 2;
    const std::string stream = server->encode_board() + "hello 1 2\n" + update_of({changed, other}) +
                               update_of({}) + protocol::encode_shut_down();

    // The whole stream in one piece, and in pieces that split a word, a
    // line and a record.
    const std::vector<std::vector<std::size_t>> cuts = {{}, {3, 98574 + 5, 98574 + 10 + 13 + 2 + 30}};
    // The cuts are offsets from the start of the stream, with 98574 as the length of the encoded
    // board. The last one skips "hello 1 2\n" (10), "update-board\n" (13) and "2\n" (2), then goes
    // 30 bytes into the first record.
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.size());
        auto board = std::make_unique<Board>();
        board->explore = false;
        std::vector<std::string_view> pieces;
        std::size_t from = 0;
        for (const std::size_t at : cut) {
            pieces.push_back(std::string_view(stream).substr(from, at - from));
            from = at;
        }
        pieces.push_back(std::string_view(stream).substr(from));
        Back_reader reader(*board);
        int updates = 0;
        const auto kinds = read_pieces(reader, pieces, [&](Kind kind) {
            if (kind == Kind::new_board) {
                EXPECT_EQ(board->cell(3, 2).height, 44);
            } else if (kind == Kind::update && updates++ == 0) {
                // A failed ASSERT leaves only this lambda, before the indexing below; reading goes
                // on.
                ASSERT_EQ(reader.touched().size(), 2u);
                // The touched cells are the board's own, in the order of the records.
                EXPECT_EQ(reader.touched()[0], &board->cell(9, 9));
                EXPECT_EQ(reader.touched()[1], &board->cell(0, 27));
                EXPECT_EQ(board->cell(9, 9).troops, 12);
            } else if (kind == Kind::update) {
                // An empty update must clear the two cells the previous one reported.
                EXPECT_TRUE(reader.touched().empty());
            }
        });
        // The "hello" line is passed over without being reported as a message.
        EXPECT_EQ(kinds, (std::vector<Kind>{Kind::new_board, Kind::update, Kind::update, Kind::shut_down}));
    }
}

TEST(Back_reader, EndOfStreamBetweenOrInsideMessagesAndBrokenBytesThrowTheirErrors)
{
    // A one-cell update has 15 bytes before its record, so substr(15, 40) is the record's first 40
    // bytes. In the last case the extra newline shifts the record by one byte.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"end between messages", update_of({}), "Lost socket IO stream"},
        {"end inside a word", "update-bo", "Lost socket IO stream"},
        {"end inside a record", "update-board\n1\n" + update_of({Cell{}}).substr(15, 40), "Socket binary read failed"},
        {"more records than the board has cells", "update-board\n1541\n", "Data transmission sync lost"},
        {"record without its magic", "update-board\n1\n\n" + update_of({Cell{}}).substr(15, 63),
         "Data transmission sync lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = std::make_unique<Board>();
        Back_reader reader(*board);
        try {
            read_pieces(reader, {c.bytes});
            reader.connection_ended(Peer_loss::ended);
        } catch (const Exception& error) {
            EXPECT_EQ(error.message, c.message);
            // An error with the same text from another source file does not match.
            EXPECT_EQ(error.module, "client/back_reader.cpp");
        }
    }
}

}  // namespace
